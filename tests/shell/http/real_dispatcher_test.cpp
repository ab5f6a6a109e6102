// The loopback host in front of the real dispatcher: the set-up step builds it on the host's dispatcher
// thread, and its answers, gate refusals and channels travel over HTTP and the WebSocket.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dispatch/dispatch_test_support.hpp"
#include "dispatch/drop_broker.hpp"
#include "json/writer.hpp"
#include "running_shell.hpp"
#include "use_cases/folder_views.hpp"

namespace vantarel::shell::testing {
namespace {

using dispatch::testing::kBlockedByInternetWorld;

class RealDispatcherTest : public ::testing::Test {
protected:
    RealDispatcherTest() {
        states.local_state = std::make_shared<dispatch::LocalState>();
        states.folder_views = use_cases::attach_folder_views(*states.local_state);
        states.preferences = std::make_shared<dispatch::PreferenceState>();
        states.world_load = std::make_shared<dispatch::WorldLoadGate>();
        states.local_access = dispatch::LocalAccessGate::create();
        states.remote_world = remote;
        states.broker = broker;
        states.terminals = terminals;
    }

    ShellApplication application() {
        ShellApplication app;
        app.setup = [this](dispatch::Host& host, platform::Dialogs&) {
            dispatcher = std::make_unique<dispatch::Dispatcher>(states, host, pool, &commands::find_command);
        };
        app.invoke = [this](dispatch::Invocation invocation) { dispatcher->handle(std::move(invocation)); };
        app.invoke_unless_main_thread = [this](dispatch::Invocation& invocation, bool main_thread_idle) {
            return dispatcher->handle_unless_main_thread(invocation, main_thread_idle);
        };
        app.answer_at_once = [this](dispatch::Invocation& invocation) {
            return dispatcher->answer_at_once(invocation);
        };
        return app;
    }

    void start() {
        shell.emplace(application());
        ASSERT_NE(shell->port, 0);
    }

    // Declared first so that it goes last: tasks still in the pool may use its host.
    std::optional<RunningShell> shell;
    std::shared_ptr<dispatch::testing::FakeRemoteWorld> remote = std::make_shared<dispatch::testing::FakeRemoteWorld>();
    std::shared_ptr<dispatch::testing::FakeTerminals> terminals = std::make_shared<dispatch::testing::FakeTerminals>();
    std::shared_ptr<dispatch::ExternalDropBroker> broker = std::make_shared<dispatch::ExternalDropBroker>();
    dispatch::StateRegistry states;
    dispatch::TaskPool pool{2};
    std::unique_ptr<dispatch::Dispatcher> dispatcher;
};

TEST_F(RealDispatcherTest, AnswersTravelAsOkAndErr) {
    start();
    EXPECT_EQ(shell->call("terminal_write", R"({"sessionId":"running","data":[104,105]})").body, R"({"ok":null})");
    {
        std::lock_guard lock(terminals->mutex);
        ASSERT_EQ(terminals->writes.size(), 1u);
        EXPECT_EQ(terminals->writes[0].second, (std::vector<std::uint8_t>{104, 105}));
    }
    EXPECT_EQ(shell->call("Terminal_write", R"({"sessionId":"running","data":[1]})").body,
              R"({"err":"Command Terminal_write not found"})");
    Answer missing = shell->call("terminal_write", R"({"sessionId":"running"})");
    EXPECT_TRUE(missing.body.starts_with(R"({"err":"invalid args `data` for command `terminal_write`)"))
        << missing.body;
}

TEST_F(RealDispatcherTest, TheGateRefusesOverHttpAsInProcess) {
    start();
    remote->slot = dispatch::InternetSessionSlot::Open;
    EXPECT_EQ(shell->call("move_box", dispatch::testing::kMoveBoxArguments).body,
              "{\"err\":" + kBlockedByInternetWorld + "}");
    EXPECT_EQ(shell->call("no_such_command").body, "{\"err\":" + kBlockedByInternetWorld + "}");
}

// The undo status the last change left is answered by the network thread that read the call: on a kept
// connection, call after call, while both task threads are held and could run nothing.
TEST_F(RealDispatcherTest, AnUndoStatusKnownAtOnceIsAnsweredWhileEveryTaskThreadIsBusy) {
    states.local_state->write_gate = storage::WriteGate::create();
    start();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    for (int i = 0; i < 2; ++i) pool.post([released] { released.wait(); });
    KeptConnection connection(shell->port);
    for (int i = 0; i < 3; ++i) {
        auto answer = connection.post("/ipc/get_undo_status", shell->call_headers(), "{}");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body, R"({"ok":{"canUndo":false,"label":null}})");
    }
    {
        auto hold = states.local_state->write_gate->acquire().get();
        hold.undo_slot() = storage::UndoEntry{"Move box", {}};
    }
    auto named = connection.post("/ipc/get_undo_status", shell->call_headers(), "{}");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->body, R"({"ok":{"canUndo":true,"label":"Move box"}})");
    release.set_value();
}

TEST_F(RealDispatcherTest, ADropChannelNamedOverHttpReachesTheSocket) {
    start();
    auto [status, socket] =
        EventClient::connect(shell->port, "/events?token=" + shell->token, {{"Host", shell->app_host()}});
    ASSERT_EQ(status, 101);
    Answer subscribed = shell->call("subscribe_external_drops", R"({"channel":{"__channel":"drops-1"}})");
    ASSERT_TRUE(subscribed.body.starts_with(R"({"ok":")")) << subscribed.body;
    auto subscriber = broker->subscriber();
    ASSERT_TRUE(subscriber);
    EXPECT_TRUE(subscriber->send(R"({"kind":"hover"})"));
    EXPECT_EQ(socket->next().value_or("<none>"), R"({"channel":"drops-1","message":{"kind":"hover"}})");

    Answer refused = shell->call("subscribe_external_drops", R"({"channel":5})");
    EXPECT_TRUE(refused.body.find("names no channel") != std::string::npos) << refused.body;
}

// ---- The order of calls around the dispatcher thread ------------------------------------------------

// A table of its own: a main-thread command that holds its thread for a while, and probes that answer
// where they ran and whether that hold had ended.
struct Probes {
    std::mutex mutex;
    std::thread::id main_thread;
    bool holding = false;
    bool held = false;
};
Probes& probes() {
    static Probes instance;
    return instance;
}
std::string flag(bool value) { return value ? "true" : "false"; }

// `text` `times` times over, built by doubling: answers of megabytes are built hundreds of times.
std::string repeated(std::string_view text, std::int64_t times) {
    std::string out;
    if (times <= 0) return out;
    const std::size_t size = text.size() * static_cast<std::size_t>(times);
    out.reserve(size);
    out = text;
    while (out.size() < size) out.append(out, 0, std::min(out.size(), size - out.size()));
    return out;
}

dispatch::Outcome hold_main_thread(dispatch::CommandCall&) {
    {
        std::lock_guard lock(probes().mutex);
        probes().holding = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::lock_guard lock(probes().mutex);
    probes().holding = false;
    probes().held = true;
    return std::string("null");
}
// [on the main thread, the hold had ended]
dispatch::Outcome where_and_after(dispatch::CommandCall&) {
    std::lock_guard lock(probes().mutex);
    return "[" + flag(std::this_thread::get_id() == probes().main_thread) + "," + flag(probes().held) + "]";
}

// The text argument `repeat` times, after an event when `emit` is set: answers of many sizes, some more
// than a socket takes at once, some behind a frame.
dispatch::Outcome echo(dispatch::CommandCall& call, const std::string& text, std::int64_t repeat, bool emit) {
    if (emit) call.host().emit("vantarel:probe", "null");
    return json::to_compact(json::Value::string(repeated(text, repeat)));
}

const dispatch::CommandSpec* find_probe(std::string_view name) {
    using dispatch::RunMode;
    using dispatch::StateAccess;
    auto entry = [](std::string_view name, RunMode mode, dispatch::CommandBinding bound) {
        return dispatch::CommandSpec{name, mode, StateAccess::None, 0, std::move(bound.arguments), bound.body};
    };
    auto page_dialog = [](dispatch::CommandSpec spec) {
        spec.serves_page_dialogs = true;
        return spec;
    };
    static const std::vector<dispatch::CommandSpec> table = {
        entry("hold_main_thread", RunMode::MainThread, dispatch::body<&hold_main_thread>()),
        entry("probe_on_main_thread", RunMode::MainThread, dispatch::body<&where_and_after>()),
        entry("probe_in_a_task", RunMode::Task, dispatch::body<&where_and_after>()),
        page_dialog(entry("page_dialog_probe", RunMode::Task, dispatch::body<&where_and_after>())),
        entry("echo_in_a_task", RunMode::Task, dispatch::body<&echo>("text", "repeat", "emit")),
        entry("echo_on_main_thread", RunMode::MainThread, dispatch::body<&echo>("text", "repeat", "emit")),
    };
    for (const auto& spec : table)
        if (spec.name == name) return &spec;
    return nullptr;
}

class CallOrderTest : public ::testing::Test {
protected:
    CallOrderTest() {
        std::lock_guard lock(probes().mutex);
        probes().main_thread = {};
        probes().holding = false;
        probes().held = false;
    }
    // Wired as the program wires the loopback host: task calls may skip the dispatcher thread.
    ShellApplication application(std::chrono::milliseconds setup_time = {}) {
        ShellApplication app;
        app.setup = [this, setup_time](dispatch::Host& host, platform::Dialogs&) {
            std::this_thread::sleep_for(setup_time);
            {
                std::lock_guard lock(probes().mutex);
                probes().main_thread = std::this_thread::get_id();
            }
            dispatcher = std::make_unique<dispatch::Dispatcher>(states, host, pool, &find_probe);
        };
        app.invoke = [this](dispatch::Invocation invocation) { dispatcher->handle(std::move(invocation)); };
        app.invoke_unless_main_thread = [this](dispatch::Invocation& invocation, bool main_thread_idle) {
            return dispatcher->handle_unless_main_thread(invocation, main_thread_idle);
        };
        return app;
    }
    bool holding() {
        std::lock_guard lock(probes().mutex);
        return probes().holding;
    }

    std::optional<RunningShell> shell;
    dispatch::StateRegistry states;
    dispatch::TaskPool pool{2};
    std::unique_ptr<dispatch::Dispatcher> dispatcher;
};

TEST_F(CallOrderTest, MainThreadCommandsRunOnTheDispatcherThreadAndTasksOffIt) {
    shell.emplace(application());
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(shell->call("probe_on_main_thread").body, R"({"ok":[true,false]})");
        EXPECT_EQ(shell->call("probe_in_a_task").body, R"({"ok":[false,false]})");
    }
    EXPECT_EQ(shell->call("probe_nowhere").body, R"({"err":"Command probe_nowhere not found"})");
}

TEST_F(CallOrderTest, ACallReceivedDuringAMainThreadCommandRunsAfterIt) {
    shell.emplace(application());
    std::thread holder([&] { EXPECT_EQ(shell->call("hold_main_thread").body, R"({"ok":null})"); });
    while (!holding()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Received while the main thread is held: neither call passes it.
    EXPECT_EQ(shell->call("probe_in_a_task").body, R"({"ok":[false,true]})");
    EXPECT_EQ(shell->call("probe_on_main_thread").body, R"({"ok":[true,true]})");
    holder.join();
}

// A call the page makes while a dialog it draws is open passes a main-thread command, which may be the
// one waiting for that dialog's answer.
TEST_F(CallOrderTest, ACallServingThePagesDialogsPassesAMainThreadCommand) {
    shell.emplace(application());
    std::thread holder([&] { EXPECT_EQ(shell->call("hold_main_thread").body, R"({"ok":null})"); });
    while (!holding()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(shell->call("page_dialog_probe").body, R"({"ok":[false,false]})");
    holder.join();
    EXPECT_EQ(shell->call("probe_in_a_task").body, R"({"ok":[false,true]})");
}

// Kept connections are spread over the host's network threads: a call received on any of them while a
// main-thread command runs waits for it, and calls on every thread keep reaching their own threads.
TEST_F(CallOrderTest, CallsOnEveryNetworkThreadWaitForAMainThreadCommandReceivedBeforeThem) {
    shell.emplace(application());
    constexpr int kConnections = 9;
    std::vector<std::unique_ptr<KeptConnection>> connections;
    for (int i = 0; i < kConnections; ++i) {
        connections.push_back(std::make_unique<KeptConnection>(shell->port));
        auto first = connections.back()->post("/ipc/probe_in_a_task", shell->call_headers(), "{}");
        ASSERT_TRUE(first);
        EXPECT_EQ(first->body, R"({"ok":[false,false]})");
    }
    std::thread holder([&] {
        auto held = connections[0]->post("/ipc/hold_main_thread", shell->call_headers(), "{}");
        EXPECT_TRUE(held && held->body == R"({"ok":null})");
    });
    while (!holding()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<std::string> bodies(kConnections);
    std::vector<std::thread> callers;
    for (int i = 1; i < kConnections; ++i) {
        callers.emplace_back([&, i] {
            const std::string command = i % 3 == 0 ? "probe_on_main_thread" : "probe_in_a_task";
            auto answer =
                connections[static_cast<std::size_t>(i)]->post("/ipc/" + command, shell->call_headers(), "{}");
            bodies[static_cast<std::size_t>(i)] = answer ? answer->body : "<lost>";
        });
    }
    for (auto& t : callers) t.join();
    holder.join();
    for (int i = 1; i < kConnections; ++i) {
        EXPECT_EQ(bodies[static_cast<std::size_t>(i)], i % 3 == 0 ? R"({"ok":[true,true]})" : R"({"ok":[false,true]})")
            << "connection " << i;
    }
}

TEST_F(CallOrderTest, CallsReceivedDuringTheSetUpStepWaitForIt) {
    shell.emplace(application(std::chrono::milliseconds(200)));
    std::vector<std::thread> callers;
    std::mutex mutex;
    std::vector<std::string> bodies;
    for (const char* command : {"probe_in_a_task", "probe_on_main_thread", "probe_in_a_task", "probe_nowhere"}) {
        callers.emplace_back([&, command] {
            auto body = shell->call(command).body;
            std::lock_guard lock(mutex);
            bodies.push_back(body);
        });
    }
    for (auto& t : callers) t.join();
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies,
              (std::vector<std::string>{R"({"err":"Command probe_nowhere not found"})", R"({"ok":[false,false]})",
                                        R"({"ok":[false,false]})", R"({"ok":[true,false]})"}));
}

// Many callers at once on kept connections, each answer written by whichever thread has it, while
// others leave with their call still running and frames go out to an event socket: every caller gets its
// own answers, whole and in order, and the host goes on answering.
TEST_F(CallOrderTest, ManyCallersOnKeptConnectionsGetTheirOwnAnswersWhileOthersLeaveMidCall) {
    shell.emplace(application());
    auto [status, events] = EventClient::connect(shell->port, "/events?token=" + shell->token,
                                                 {{"Host", shell->app_host()}, {"Origin", shell->origin()}});
    ASSERT_EQ(status, 101);
    std::atomic<bool> calling{true};
    std::thread reader([&, socket = events.get()] {
        while (calling) socket->next(std::chrono::milliseconds(50));
    });
    constexpr int kCallers = 12;
    constexpr int kRounds = 120;
    std::vector<std::thread> callers;
    for (int caller = 0; caller < kCallers; ++caller) {
        callers.emplace_back([&, caller] {
            // Every other caller reads through a small window, so its long answers fill the socket.
            const int window = caller % 2 == 0 ? 4096 : 0;
            auto connection = std::make_unique<KeptConnection>(shell->port, window);
            for (int round = 0; round < kRounds; ++round) {
                const int kind = (caller + round) % 7;
                const std::string text = "c" + std::to_string(caller) + "r" + std::to_string(round) + ";";
                // Every seventh answer is megabytes long, through a small window more than the host's
                // socket takes at once; the rest are short.
                const std::int64_t repeat = kind != 3 ? 1 + round % 5 : window > 0 ? 800'000 : 300'000;
                const std::string command = kind == 5 ? "echo_on_main_thread" : "echo_in_a_task";
                const std::string arguments = R"({"text":")" + text + R"(","repeat":)" + std::to_string(repeat) +
                                              R"(,"emit":)" + (kind % 2 == 0 ? "true" : "false") + "}";
                if (kind == 6 && round % 3 == 0) {
                    connection->post_and_leave("/ipc/" + command, shell->call_headers(), arguments);
                    connection = std::make_unique<KeptConnection>(shell->port, window);
                    continue;
                }
                std::optional<Answer> answer = connection->post("/ipc/" + command, shell->call_headers(), arguments);
                ASSERT_TRUE(answer) << "caller " << caller << " round " << round << " lost its answer";
                const std::string expected = repeated(text, repeat);
                ASSERT_EQ(answer->status, 200);
                ASSERT_TRUE(answer->body == R"({"ok":")" + expected + R"("})")
                    << "caller " << caller << " round " << round << ": " << answer->body.substr(0, 200);
            }
        });
    }
    for (auto& t : callers) t.join();
    calling = false;
    // The host goes on answering, and the frame of this call lets the reader see that calling ended.
    EXPECT_EQ(shell->call("echo_in_a_task", R"({"text":"end","repeat":1,"emit":true})").body, R"({"ok":"end"})");
    reader.join();
}

}  // namespace
}  // namespace vantarel::shell::testing
