// The loopback host end to end: a real listener on an ephemeral port, a real client, and a small table of
// test commands standing in for the dispatcher.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "dispatch/task_pool.hpp"
#include "json/parse.hpp"
#include "json/writer.hpp"
#include "platform/page_dialogs.hpp"
#include "running_shell.hpp"
#include "shell/http/loopback_host.hpp"

namespace vantarel::shell::testing {
namespace {

// Each test starts a RunningShell from the ShellApplication that TestApp builds, sends it requests
// by port and token, and compares statuses, bodies and raw bytes with fixed expectations. A POST
// under /ipc/ ends up in TestApp::invoke, whose branches answer at once, from a pool task or not
// at all, and the host wraps the result as "ok" or "err". Events and channel messages travel over
// a separate socket at /events, and scheme requests are told apart by their Host name. The host
// and dialog pointers are set by a deliberately slow set-up step, so commands that use them rely
// on calls being queued behind it. Counters and recorded requests live in the one TestApp of a
// test and are read back after the answers have arrived.
constexpr std::string_view kPolicy =
    "default-src 'self'; img-src 'self' data: http://vantarel-media.localhost http://vantarel-source.localhost";

// 24 MiB, or 25165824 characters. Wrapped as {"ok":"..."} the answer grows by 9 bytes to 25165833,
// which is the Content-Length the large-answer test expects.
constexpr std::size_t kLargeAnswerBytes = 24u << 20;

// The application side: what the host hands over, and a few commands that show how it was handed.
struct TestApp {
    // Raised by count, echo and fail only, so the refusal tests can prove that no command ran and
    // not merely that the status was a refusal. It is atomic because commands raise it on the
    // host's thread while the test thread reads it.
    std::atomic<int> runs{0};
    // Set last in the set-up step and read first by the "where" command. That order makes the
    // plain setup_thread field readable once the flag is seen as true.
    std::atomic<bool> setup_done{false};
    std::thread::id setup_thread;
    // Borrowed from the host and null until set-up has run. The commands use it without a check,
    // which holds only while no call is run before set-up is complete.
    dispatch::Host* host = nullptr;
    platform::Dialogs* dialogs = nullptr;
    // Two workers that answer calls off the dispatcher thread. A posted task must own its
    // resolver, because invoke has returned by the time the task runs.
    dispatch::TaskPool later{2};

    // Guards scheme_requests, which a handler fills while the host serves and a test reads from
    // its own thread.
    std::mutex mutex;
    std::vector<std::pair<std::string, SchemeRequest>> scheme_requests;

    // Moves the reply into a resolver first, then picks a branch by command name while the command
    // and body of the invocation stay usable. A branch answers through that resolver, hands it to
    // a task, or lets it die unanswered. Answers are JSON text, which is why strings carry their
    // own quotes here.
    void invoke(dispatch::Invocation inv) {
        dispatch::Resolver resolver(std::move(inv.reply));
        const std::string& c = inv.command;
        // A byte body leaves this text empty, so echo would then resolve with no JSON at all; the
        // tests send echo only JSON bodies, or none.
        std::string text = std::holds_alternative<std::string>(inv.body) ? std::get<std::string>(inv.body) : "";
        if (c == "count") {
            ++runs;
            resolver.resolve("null");
        } else if (c == "echo") {
            ++runs;
            resolver.resolve(text);
        } else if (c == "fail") {
            ++runs;
            resolver.reject(R"({"code":"validation","message":"That will not do.","retryable":false})");
        } else if (c == "bytes") {
            // The pointer is null when the body came as text. Three raw bytes therefore answer 3,
            // while a JSON body answers the string "text".
            auto* bytes = std::get_if<std::vector<std::uint8_t>>(&inv.body);
            resolver.resolve(bytes ? std::to_string(bytes->size()) : "\"text\"");
        } else if (c == "where") {
            // The flag is tested first, so the thread id is not read before set-up has written it.
            bool same = setup_done && std::this_thread::get_id() == setup_thread;
            resolver.resolve(same ? "true" : "false");
        } else if (c == "later") {
            // The shared pointer keeps the resolver alive in the task after invoke returns, and
            // the 20 ms delay makes sure the dispatcher has moved on before the answer comes.
            later.post([r = std::make_shared<dispatch::Resolver>(std::move(resolver))] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                r->resolve("\"from a task\"");
            });
        } else if (c == "large") {
            // Answered from another thread, and more than a socket takes at once.
            later.post([r = std::make_shared<dispatch::Resolver>(std::move(resolver))] {
                r->resolve(json::to_compact(json::Value::string(std::string(kLargeAnswerBytes, 'x'))));
            });
        } else if (c == "destroy") {
            // As closing the window does: destroy, then answer.
            auto destroyed = host->destroy_main_window();
            // The answer is given after the window is destroyed, so the host must still deliver it
            // while shutting down.
            resolver.resolve(destroyed ? "null" : "\"refused\"");
        } else if (c == "drop") {
            // Goes without an answer.
        } else if (c == "stream") {
            auto doc = json::parse_arguments(text);
            // The argument must have a "channel" member, since the lookup is dereferenced
            // unchecked. Its value may be anything: a malformed one gives a null channel and ends
            // in the rejection below.
            auto channel = host->channel(*doc->root().find("channel"));
            if (!channel) return resolver.reject("\"no channel\"");
            // Events and channel messages alternate on purpose, so the receiver can check one
            // common order over both kinds. Using &= rather than && attempts all five sends even
            // after one has failed, and the answer is true only if each was delivered.
            bool delivered = host->emit("vantarel:managed-sync", R"({"n":1})");
            delivered &= channel->send(R"({"kind":"started"})");
            delivered &= channel->send(R"({"kind":"output","data":"a"})");
            delivered &= host->emit("vantarel:workspace-sync", R"({"n":2})");
            delivered &= channel->send(R"({"kind":"exited"})");
            resolver.resolve(delivered ? "true" : "false");
        } else if (c == "burst") {
            // Two senders on two threads, each with its own channel.
            auto doc = json::parse_arguments(text);
            auto a = host->channel(*doc->root().find("a"));
            auto b = host->channel(*doc->root().find("b"));
            auto send = [](std::shared_ptr<dispatch::ChannelSender> ch) {
                // Sends the numbers 0 to 199, so a receiver can check one channel's order by
                // counting. Two such senders give 400 messages.
                for (int i = 0; i < 200; ++i) ch->send(std::to_string(i));
            };
            std::thread ta(send, a), tb(send, b);
            // Both senders are finished before the call is answered, so the answer marks the point
            // where all 400 messages have been handed over.
            ta.join();
            tb.join();
            resolver.resolve("null");
        } else if (c == "pick") {
            // The result has two levels: an error means the dialog could not be shown and becomes
            // a rejection with the error's name, while an empty value inside a success means the
            // user cancelled and becomes null.
            auto folder = dialogs->pick_folder(platform::PickerDialog{"Choose a folder", std::nullopt, {}, {}});
            if (!folder)
                return resolver.reject(json::to_compact(json::Value::string(std::string(folder.error().name()))));
            resolver.resolve(*folder ? json::to_compact(json::Value::string((*folder)->string())) : "null");
        } else if (c == "confirm") {
            // A confirmation has no error path here: declined, cancelled and unavailable all reach
            // the caller as false.
            resolver.resolve(dialogs->confirm("Delete?", "Really delete it?") ? "true" : "false");
        } else {
            resolver.reject("\"Command " + c + " not found\"");
        }
    }

    // Makes a handler that records the request under the scheme's name and then gives a fixed
    // answer. The name is captured by value, as the handler outlives this call; the TestApp is
    // captured by pointer and must outlive the host.
    SchemeHandler scheme(std::string name) {
        return [this, name](const SchemeRequest& request) {
            {
                std::lock_guard lock(mutex);
                // The request is recorded before the answer exists, so a client that has its
                // answer can rely on the record being there.
                scheme_requests.emplace_back(name, request);
            }
            SchemeResponse response;
            // The partial-content status and the wildcard origin are chosen to be recognisable:
            // the scheme test expects the status to pass through and the origin header to be
            // replaced by the host.
            response.status = 206;
            response.headers = {{"Content-Type", "video/mp4"}, {"Access-Control-Allow-Origin", "*"}};
            response.body = {'m', 'e', 'd', 'i', 'a'};
            return response;
        };
    }

    // Builds a fresh set of callbacks that all point back to this TestApp. Two shells made from
    // one TestApp share its counters and its host pointer, so a test that runs two can only look
    // at what the clients see.
    ShellApplication application() {
        ShellApplication app;
        app.schemes = {{"vantarel-source", scheme("vantarel-source")}, {"vantarel-media", scheme("vantarel-media")}};
        // The two media hosts stand here without a port. The host has to add the port it got, and
        // the page test compares the resulting header.
        app.content_security_policy = std::string(kPolicy);
        // Knows exactly two paths and answers nothing for others, which the client sees as 404.
        // The root path is not listed: the page test asks for / and still expects the index page,
        // so that mapping is the host's work.
        app.assets = [](std::string_view path) -> std::optional<Asset> {
            if (path == "/index.html") return Asset{"text/html", {'<', 'p', '>'}};
            if (path == "/assets/app.js") return Asset{"text/javascript", {'1', ';'}};
            return std::nullopt;
        };
        app.setup = [this](dispatch::Host& h, platform::Dialogs& d) {
            // Slow on purpose: a call that arrives meanwhile must wait for it.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            host = &h;
            dialogs = &d;
            setup_thread = std::this_thread::get_id();
            // Stored after the pointers and the thread id, so whoever sees the flag set also sees
            // them filled in.
            setup_done = true;
        };
        app.invoke = [this](dispatch::Invocation inv) { invoke(std::move(inv)); };
        return app;
    }
};

// A new fixture is made for each test, so counters start at zero. The shell is a local of the test
// body and is destroyed before the fixture, which keeps the TestApp alive for as long as the host
// can call into it.
class HttpShellTest : public ::testing::Test {
protected:
    TestApp app;
};

TEST_F(HttpShellTest, PrintsExactlyOneAddressLineAndStopsCleanly) {
    RunningShell shell(app.application());
    // Nothing below means anything without a port, so the test stops here and prints what the
    // program wrote instead.
    ASSERT_NE(shell.port, 0) << shell.output.text();
    // The whole output is compared, not searched, so one extra line would fail the test. The line
    // is also where a user gets both the port and the token.
    EXPECT_EQ(shell.output.text(), "Vantarel is serving on http://127.0.0.1:" + std::to_string(shell.port) +
                                       "/?token=" + shell.token + "\n");
    EXPECT_EQ(shell.stop(), "0");
}

TEST_F(HttpShellTest, DestroyingTheWindowAnswersThenStopsServing) {
    RunningShell shell(app.application());
    // The command destroys the window before it resolves, so receiving this body proves that the
    // shutdown waits for the answer to go out.
    EXPECT_EQ(shell.call("destroy").body, R"({"ok":null})");
    // The run ends on its own, without a stop request: nothing listens any more.
    const auto serving = [&] {
        try {
            return shell.call("count").status == 200;
        } catch (const std::exception&) {
            return false;
        }
    };
    // Polls every 10 ms for at most 500 rounds, about five seconds plus the time of the calls,
    // because the host stops some time after its answer and not at a known moment.
    for (int i = 0; i < 500 && serving(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(serving());
    // Stopping a run that has already ended must still report the exit code of a normal end.
    EXPECT_EQ(shell.stop(), "0");
}

TEST(LoopbackHostWindow, WithoutAServerThereIsNoWindowToDestroy) {
    shell::http::LoopbackHost host;
    // This host was never started, so the call has to fail with a message rather than reach for a
    // window.
    EXPECT_EQ(host.destroy_main_window().error(), "The loopback host is not serving.");
}

TEST_F(HttpShellTest, EveryRunHasItsOwnToken) {
    RunningShell first(app.application());
    RunningShell second(app.application());
    EXPECT_NE(first.token, second.token);
    // Both shells are alive at the same moment, so the system cannot have given them the same
    // port.
    EXPECT_NE(first.port, second.port);
    // One run's token opens nothing of the other.
    auto headers = second.call_headers();
    // The token is replaced by position, so this depends on the order in which call_headers lists
    // its fields. Host stays that of the second shell, which leaves the token as the only reason
    // for the 403.
    headers[2].second = first.token;
    EXPECT_EQ(request(second.port, "POST", "/ipc/count", headers, "{}").status, 403);
}

TEST_F(HttpShellTest, CallsAreAnsweredWithOkOrErr) {
    RunningShell shell(app.application());
    Answer ok = shell.call("echo", R"({"a":[1,"x"]})");
    EXPECT_EQ(ok.status, 200);
    // The resolved text is placed in the wrapper unchanged, including the order and spacing of the
    // members.
    EXPECT_EQ(ok.body, R"({"ok":{"a":[1,"x"]}})");
    EXPECT_EQ(ok.header("content-type"), "application/json; charset=utf-8");

    Answer err = shell.call("fail");
    // A command that rejects is still a successful exchange: the status stays 200 and only the
    // body tells a failure apart.
    EXPECT_EQ(err.status, 200);
    EXPECT_EQ(err.body, R"({"err":{"code":"validation","message":"That will not do.","retryable":false}})");

    // An unknown name is rejected by the test table itself, so it too arrives as an "err" with
    // status 200.
    EXPECT_EQ(shell.call("nope").body, R"({"err":"Command nope not found"})");
    EXPECT_EQ(shell.call("later").body, R"({"ok":"from a task"})");
    // An empty body is an empty argument object.
    EXPECT_EQ(request(shell.port, "POST", "/ipc/echo", shell.call_headers(), "").body, R"({"ok":{}})");
}

// Two requests sent at once on one connection, the first answered with more than the socket takes at
// once: both answers arrive whole and in order.
TEST_F(HttpShellTest, ALargeAnswerArrivesWholeAndTheConnectionGoesOn) {
    RunningShell shell(app.application());
    const std::string head =
        "Host: " + shell.app_host() + "\r\nX-Vantarel-Token: " + shell.token + "\r\nContent-Type: application/json\r\n";
    // Both requests go out in one piece. The second asks for the connection to be closed, which
    // gives the exchange a definite end after two answers. The lengths count the bodies: 2 for {}
    // and 7 for {"n":2}.
    const std::string answers =
        raw_exchange(shell.port, "POST /ipc/large HTTP/1.1\r\n" + head +
                                     "Content-Length: 2\r\n\r\n{}"
                                     "POST /ipc/echo HTTP/1.1\r\n" +
                                     head + "Connection: close\r\nContent-Length: 7\r\n\r\n{\"n\":2}");
    const std::string large_body = R"({"ok":")" + std::string(kLargeAnswerBytes, 'x') + R"("})";
    // The first blank line ends the first head, and the body begins four characters after it. The
    // large body holds no line break, so the search cannot be misled.
    const std::size_t first_end = answers.find("\r\n\r\n");
    ASSERT_NE(first_end, std::string::npos);
    const std::string first_head = answers.substr(0, first_end);
    EXPECT_TRUE(first_head.starts_with("HTTP/1.1 200 OK\r\n")) << first_head;
    EXPECT_NE(first_head.find("Content-Length: " + std::to_string(large_body.size())), std::string::npos) << first_head;
    // Guards the two offsets below: with a shorter reply, the later substr would start past the
    // end and throw.
    ASSERT_GE(answers.size(), first_end + 4 + large_body.size());
    // Compared to zero inside a boolean check, so a mismatch does not print two strings of 24 MiB
    // each.
    EXPECT_TRUE(answers.compare(first_end + 4, large_body.size(), large_body) == 0);
    // Everything after the first body must be the second answer, so a single byte too many or too
    // few in the first shows up as a wrong status line here.
    const std::string second = answers.substr(first_end + 4 + large_body.size());
    EXPECT_TRUE(second.starts_with("HTTP/1.1 200 OK\r\n")) << second.substr(0, 200);
    EXPECT_TRUE(
        second.ends_with("\r\n\r\n"
                         R"({"ok":{"n":2}})"))
        << second;
}

// A call's answer byte for byte, for both versions and both kinds of connection: the second request of
// each pair ends the connection.
TEST_F(HttpShellTest, CallAnswersCarryTheirExactHeadForEachVersionAndConnection) {
    RunningShell shell(app.application());
    // Both requests of a pair have a body of 7 bytes, so the length can sit in the shared fields;
    // only the request line and the Connection header differ.
    const std::string fields = "Host: " + shell.app_host() + "\r\nX-Vantarel-Token: " + shell.token +
                               "\r\nContent-Type: application/json\r\nContent-Length: 7\r\n";
    const std::string answer_fields = "Content-Type: application/json; charset=utf-8\r\nCache-Control: no-store\r\n";
    // The first request leaves the connection open, the second ends it, and the expected text is
    // both answers joined without a gap.
    struct Case {
        std::string kept;
        std::string closed;
        std::string expected;
    };
    // HTTP/1.1 keeps a connection by default, so its answer names the connection only when
    // closing. HTTP/1.0 closes by default, so its answer names it only when keeping. The length 14
    // is the 7 bytes of {"n":2} plus the 7 of the wrapper.
    const Case cases[] = {
        {"POST /ipc/echo HTTP/1.1\r\n" + fields + "\r\n",
         "POST /ipc/echo HTTP/1.1\r\nConnection: close\r\n" + fields + "\r\n",
         "HTTP/1.1 200 OK\r\n" + answer_fields + "Content-Length: 14\r\n\r\n{\"ok\":{\"n\":2}}" +
             "HTTP/1.1 200 OK\r\n" + answer_fields +
             "Content-Length: 14\r\nConnection: close\r\n\r\n{\"ok\":{\"n\":2}}"},
        {"POST /ipc/echo HTTP/1.0\r\nConnection: keep-alive\r\n" + fields + "\r\n",
         "POST /ipc/echo HTTP/1.0\r\n" + fields + "\r\n",
         "HTTP/1.0 200 OK\r\n" + answer_fields +
             "Content-Length: 14\r\nConnection: keep-alive\r\n\r\n{\"ok\":{\"n\":2}}" + "HTTP/1.0 200 OK\r\n" +
             answer_fields + "Content-Length: 14\r\n\r\n{\"ok\":{\"n\":2}}"},
    };
    for (const Case& c : cases) {
        // Exact equality also fixes the order and spelling of the header fields, so adding or
        // moving a field in the host's answers has to be matched here.
        EXPECT_EQ(raw_exchange(shell.port, c.kept + "{\"n\":2}" + c.closed + "{\"n\":2}"), c.expected) << c.kept;
    }
}

// What the client sends behind a call on the same connection is read while the call is out, but nothing of
// it is served, nor refused, before the call's answer has gone out whole; a client that ends its sending
// side behind its call still gets the answer.
TEST_F(HttpShellTest, WhatFollowsACallOnItsConnectionWaitsForTheCallsAnswer) {
    RunningShell shell(app.application());
    const std::string fields =
        "Host: " + shell.app_host() + "\r\nX-Vantarel-Token: " + shell.token + "\r\nContent-Type: application/json\r\n";
    const std::string answer_fields = "Content-Type: application/json; charset=utf-8\r\nCache-Control: no-store\r\n";
    // Answered from a task 20 ms later, when what follows it has long arrived.
    const std::string later = "POST /ipc/later HTTP/1.1\r\n" + fields + "Content-Length: 2\r\n\r\n{}";
    // The length 20 is the quoted text of 13 characters plus the 7 characters of the wrapper.
    const std::string later_answer =
        "HTTP/1.1 200 OK\r\n" + answer_fields + "Content-Length: 20\r\n\r\n{\"ok\":\"from a task\"}";
    // Only the start of the reply is fixed, because a refusal's further fields and body are not
    // this test's matter. What counts is that the delayed answer stands complete in front of it.
    struct Case {
        const char* name;
        std::string behind;
        bool close_sending;
        std::string expected_start;
    };
    const Case cases[] = {
        {"two calls, the second ending the connection",
         "POST /ipc/echo HTTP/1.1\r\n" + fields + "Content-Length: 7\r\n\r\n{\"n\":1}" +
             "POST /ipc/echo HTTP/1.1\r\nConnection: close\r\n" + fields + "Content-Length: 7\r\n\r\n{\"n\":2}",
         false,
         later_answer + "HTTP/1.1 200 OK\r\n" + answer_fields + "Content-Length: 14\r\n\r\n{\"ok\":{\"n\":1}}" +
             "HTTP/1.1 200 OK\r\n" + answer_fields +
             "Content-Length: 14\r\nConnection: close\r\n\r\n{\"ok\":{\"n\":2}}"},
        {"a malformed request", "NOT HTTP AT ALL\r\n\r\n", false, later_answer + "HTTP/1.1 400 Bad Request\r\n"},
        {"a call without the token",
         "POST /ipc/echo HTTP/1.1\r\nHost: " + shell.app_host() + "\r\nContent-Length: 2\r\n\r\n{}", false,
         later_answer + "HTTP/1.1 403 Forbidden\r\n"},
        {"nothing, the sending side ended", "", true, later_answer},
    };
    for (const Case& c : cases) {
        // The delayed call and what follows it are sent together, so the host has the follower at
        // hand while the call is still out. A host that refused at once would put the 400 or 403
        // first.
        const std::string answers = raw_exchange(shell.port, later + c.behind, c.close_sending);
        EXPECT_TRUE(answers.starts_with(c.expected_start)) << c.name << ":\n" << answers;
        // With nothing behind the call, the reply must also end there: a closed sending side is
        // neither an error to report nor a further request to answer.
        if (c.behind.empty()) EXPECT_EQ(answers, later_answer) << c.name;
    }
}

TEST_F(HttpShellTest, OctetStreamBodiesArriveAsBytes) {
    RunningShell shell(app.application());
    auto headers = shell.call_headers();
    // Overwrites the content type by position, relying on it being the fourth field of
    // call_headers.
    headers[3].second = "application/octet-stream";
    // The length is passed explicitly because the first byte is zero, and a plain literal would
    // give an empty string. The answer of 3 shows that the zero byte survived.
    EXPECT_EQ(request(shell.port, "POST", "/ipc/bytes", headers, std::string("\x00\x01\x02", 3)).body, R"({"ok":3})");
    // The same command with the usual JSON content type receives its body as text, so the header
    // alone decides the form.
    EXPECT_EQ(shell.call("bytes").body, R"({"ok":"text"})");
}

TEST_F(HttpShellTest, ACallDroppedWithoutAnswerGetsAServerError) {
    RunningShell shell(app.application());
    // The resolver is destroyed unused when the command returns. The host must notice this and
    // answer, as the client would otherwise wait for ever.
    EXPECT_EQ(shell.call("drop").status, 500);
    // The connection's successor still works.
    EXPECT_EQ(shell.call("count").status, 200);
}

TEST_F(HttpShellTest, CallsRunOnTheSetUpThreadAfterTheSetUpStep) {
    RunningShell shell(app.application());
    // Sent at once: the set-up step is still sleeping, and the calls queue behind it.
    std::vector<std::thread> callers;
    // Guards the list of bodies. The call itself is made outside the lock, so the eight requests
    // really overlap instead of going out one after another.
    std::mutex mutex;
    std::vector<std::string> bodies;
    for (int i = 0; i < 8; ++i) {
        callers.emplace_back([&] {
            auto body = shell.call("where").body;
            std::lock_guard lock(mutex);
            bodies.push_back(body);
        });
    }
    // The threads use locals of this test by reference, so they must be joined before it ends.
    // After the joins the list can be read without the lock.
    for (auto& t : callers) t.join();
    // One call run too early, or on a network thread, would put a false among the eight bodies.
    // The comparison does not depend on the order in which they finished.
    EXPECT_EQ(bodies, std::vector<std::string>(8, R"({"ok":true})"));
}

// ---- Refusals ---------------------------------------------------------------------------------------

TEST_F(HttpShellTest, RequestsWithoutTheTokenOrFromForeignSitesAreRefusedAndRunNothing) {
    RunningShell shell(app.application());
    const std::string host = shell.app_host();
    // The next port up, except at the top of the range: 40000 gives 40001, while 65535 gives 1
    // because 65536 is no port.
    const std::string other_port = "127.0.0.1:" + std::to_string(shell.port == 65535 ? 1 : shell.port + 1);
    std::string upper = shell.token;
    // The cast is needed because toupper is undefined for negative values, which a plain char may
    // hold. The changed token checks that tokens are compared with regard to case.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        std::string name;
        std::string target;
        Headers headers;
    };
    // Apart from the cases about a missing or altered token, each entry carries the right one and
    // spoils a single other thing, so a 403 can be traced to that one rule. A token in the query
    // or in the cookie opens other paths, but not a command.
    const std::vector<Case> cases = {
        {"no token", "/ipc/count", {{"Host", host}, {"Origin", shell.origin()}}},
        {"wrong token", "/ipc/count", {{"Host", host}, {"X-Vantarel-Token", std::string(64, 'a')}}},
        {"token in upper case", "/ipc/count", {{"Host", host}, {"X-Vantarel-Token", upper}}},
        {"token one digit short", "/ipc/count", {{"Host", host}, {"X-Vantarel-Token", shell.token.substr(1)}}},
        {"token in the query only", "/ipc/count?token=" + shell.token, {{"Host", host}}},
        {"token in the cookie only",
         "/ipc/count",
         {{"Host", host}, {"Cookie", "vantarel-token-" + std::to_string(shell.port) + "=" + shell.token}}},
        {"no Host", "/ipc/count", {{"X-Vantarel-Token", shell.token}}},
        {"Host localhost",
         "/ipc/count",
         {{"Host", "localhost:" + std::to_string(shell.port)}, {"X-Vantarel-Token", shell.token}}},
        {"Host of a rebinding name",
         "/ipc/count",
         {{"Host", "attacker.example:" + std::to_string(shell.port)}, {"X-Vantarel-Token", shell.token}}},
        {"Host on another port", "/ipc/count", {{"Host", other_port}, {"X-Vantarel-Token", shell.token}}},
        {"Host without port", "/ipc/count", {{"Host", "127.0.0.1"}, {"X-Vantarel-Token", shell.token}}},
        {"foreign Origin",
         "/ipc/count",
         {{"Host", host}, {"Origin", "http://attacker.example"}, {"X-Vantarel-Token", shell.token}}},
        {"null Origin", "/ipc/count", {{"Host", host}, {"Origin", "null"}, {"X-Vantarel-Token", shell.token}}},
        {"Origin of a media site",
         "/ipc/count",
         {{"Host", host},
          {"Origin", "http://vantarel-media.localhost:" + std::to_string(shell.port)},
          {"X-Vantarel-Token", shell.token}}},
    };
    for (const Case& c : cases) {
        Answer answer = request(shell.port, "POST", c.target, c.headers, "{}");
        EXPECT_EQ(answer.status, 403) << c.name;
    }
    // The status alone would not show that the command was skipped, since a host could run it
    // first and refuse afterwards. The counter rules that out for all the cases at once.
    EXPECT_EQ(app.runs.load(), 0);
    // The well-formed call still runs.
    EXPECT_EQ(shell.call("count").status, 200);
    EXPECT_EQ(app.runs.load(), 1);
}

// A refused request's connection reads and drops what the client still sends for a short while, then
// ends, also when the client never stops sending.
TEST_F(HttpShellTest, ARefusedConnectionEndsSoonAfterItsAnswerThoughTheClientGoesOnSending) {
    RunningShell shell(app.application());
    // Yields the seconds for which the host went on reading after its answer, or nothing if 20
    // seconds were not enough.
    const auto ended = seconds_sending_after_answer(shell.port, "NOT HTTP AT ALL\r\n\r\n", std::chrono::seconds(20));
    ASSERT_TRUE(ended) << "the host still reads after 20 s";
    // The lower bound shows that the host does keep reading for a while instead of cutting the
    // client off at once; the upper bound shows that a client which never stops cannot hold the
    // connection. The gap between them leaves room for slow machines.
    EXPECT_GT(*ended, 0.5);
    EXPECT_LT(*ended, 10.0);
    // The host goes on answering.
    EXPECT_EQ(shell.call("count").status, 200);
}

TEST_F(HttpShellTest, MalformedUnknownAndOversizedRequests) {
    RunningShell shell(app.application());
    // Sent as raw text, because a regular client would not produce such a request.
    EXPECT_TRUE(raw_exchange(shell.port, "NOT HTTP AT ALL\r\n\r\n").starts_with("HTTP/1.1 400"));
    EXPECT_TRUE(
        raw_exchange(shell.port, "GET / HTTP/1.1\r\nHost: " + shell.app_host() + "\r\nContent-Length: x\r\n\r\n")
            .starts_with("HTTP/1.1 400"));

    // A valid Host and token, so the answers below come from the path, the method or the size and
    // not from the access check.
    Headers with_token = {{"Host", shell.app_host()}, {"X-Vantarel-Token", shell.token}};
    EXPECT_EQ(request(shell.port, "GET", "/no/such/file.js", with_token).status, 404);
    // A command path with an empty name is an unknown target, not a call of a command named "".
    EXPECT_EQ(request(shell.port, "POST", "/ipc/", with_token, "{}").status, 404);
    // The target exists but takes only POST, hence 405 and not 404. The next line checks the same
    // for an asset, which takes no DELETE.
    EXPECT_EQ(request(shell.port, "GET", "/ipc/count", with_token).status, 405);
    EXPECT_EQ(request(shell.port, "DELETE", "/index.html", with_token).status, 405);
    // Targets that are no path, with the right token: refused as malformed.
    const std::vector<std::string> no_paths = {"index.html", "http://" + shell.app_host() + "/index.html", "*"};
    for (const std::string& target : no_paths) {
        const std::string head = "GET " + target + " HTTP/1.1\r\nHost: " + shell.app_host() +
                                 "\r\nX-Vantarel-Token: " + shell.token + "\r\n\r\n";
        EXPECT_TRUE(raw_exchange(shell.port, head).starts_with("HTTP/1.1 400")) << target;
    }
    // A second Host header, the program's own first or not, makes the request malformed.
    const std::string own_host = "Host: " + shell.app_host() + "\r\n";
    // Even a repeated identical Host is refused, so the host cannot simply compare the values and
    // accept equal ones.
    const std::vector<std::string> second_hosts = {own_host, "Host: attacker.example\r\n"};
    for (const std::string& second : second_hosts) {
        const std::string head = "POST /ipc/count HTTP/1.1\r\n" + own_host + second +
                                 "X-Vantarel-Token: " + shell.token + "\r\nContent-Length: 2\r\n\r\n{}";
        EXPECT_TRUE(raw_exchange(shell.port, head).starts_with("HTTP/1.1 400")) << second;
    }
    // The test endpoints are closed unless asked for.
    EXPECT_EQ(request(shell.port, "POST", "/test/dialogs", with_token, "[]").status, 404);
    EXPECT_EQ(
        request(shell.port, "POST", "/test/drops", with_token, R"({"paths":["/a"],"clientX":1,"clientY":2})").status,
        404);

    // Refused from its head, though most of the body was never sent.
    EXPECT_EQ(oversized_request(shell.port, with_token, 64ull * 1024 * 1024, 1000).status, 413);
    // A chunked body is cut off at the limit.
    std::string chunk(1024 * 1024, 'x');
    std::string chunked = "POST /ipc/count HTTP/1.1\r\nHost: " + shell.app_host() +
                          "\r\nX-Vantarel-Token: " + shell.token + "\r\nTransfer-Encoding: chunked\r\n\r\n";
    // The chunk size is written in hexadecimal: 100000 is 1048576, exactly the length of the
    // chunk. Seventeen of them make 17825792 bytes, and since no total is announced the host has
    // to count as it reads.
    for (int i = 0; i < 17; ++i) chunked += "100000\r\n" + chunk + "\r\n";
    chunked += "0\r\n\r\n";
    EXPECT_TRUE(raw_exchange(shell.port, chunked).starts_with("HTTP/1.1 413"));
    // None of the requests above may have reached a command, including the ones that named count
    // with a valid token.
    EXPECT_EQ(app.runs.load(), 0);
}

// ---- Events and channels ----------------------------------------------------------------------------

TEST_F(HttpShellTest, EventsAndChannelMessagesArriveOnTheSocketInOrder) {
    RunningShell shell(app.application());
    auto [status, socket] = EventClient::connect(shell.port, "/events?token=" + shell.token,
                                                 {{"Host", shell.app_host()}, {"Origin", shell.origin()}});
    // Status 101 means the connection was switched to a socket. It is asserted because the socket
    // is dereferenced below and is of no use otherwise.
    ASSERT_EQ(status, 101);
    // The answer true means that each of the five sends reported delivery, so a frame missing
    // below was lost after that point.
    EXPECT_EQ(shell.call("stream", R"({"channel":{"__channel":"t-1"}})").body, R"({"ok":true})");
    const std::vector<std::string> expected = {
        R"({"event":"vantarel:managed-sync","payload":{"n":1}})",
        R"({"channel":"t-1","message":{"kind":"started"}})",
        R"({"channel":"t-1","message":{"kind":"output","data":"a"}})",
        R"({"event":"vantarel:workspace-sync","payload":{"n":2}})",
        R"({"channel":"t-1","message":{"kind":"exited"}})",
    };
    for (const std::string& frame : expected) EXPECT_EQ(socket->next().value_or("<none>"), frame);
}

// The answer of a call goes out after the frames the call sent before answering have gone out.
TEST_F(HttpShellTest, FramesSentBeforeAnAnswerAreOnTheSocketBeforeTheAnswerArrives) {
    RunningShell shell(app.application());
    auto [status, socket] = EventClient::connect(shell.port, "/events?token=" + shell.token,
                                                 {{"Host", shell.app_host()}, {"Origin", shell.origin()}});
    ASSERT_EQ(status, 101);
    // The fault this looks for would depend on timing between two connections, so one pass would
    // prove little; thirty rounds give it more chances to show.
    for (int round = 0; round < 30; ++round) {
        ASSERT_EQ(shell.call("stream", R"({"channel":{"__channel":"t-1"}})").body, R"({"ok":true})");
        // Asked right after the answer and before reading. Reading alone would wait for a late
        // frame and hide that the answer had overtaken it.
        EXPECT_TRUE(socket->input_waiting()) << "round " << round;
        // Takes exactly the five frames of this round, so that the waiting input seen in the next
        // round can only come from that round.
        for (int frame = 0; frame < 5; ++frame) ASSERT_TRUE(socket->next()) << "round " << round;
    }
}

// Connections are spread over the host's network threads, so the event socket and the calls may come in
// on any of them: wherever each is, the frames a call sent before answering are on the socket, in order,
// before its answer arrives.
TEST_F(HttpShellTest, FramesGoOutBeforeTheAnswerWhicheverConnectionsTheSocketAndTheCallsCameIn) {
    const std::vector<std::string> frames = {
        R"({"event":"vantarel:managed-sync","payload":{"n":1}})",
        R"({"channel":"t-1","message":{"kind":"started"}})",
        R"({"channel":"t-1","message":{"kind":"output","data":"a"}})",
        R"({"event":"vantarel:workspace-sync","payload":{"n":2}})",
        R"({"channel":"t-1","message":{"kind":"exited"}})",
    };
    // Opening zero to five connections ahead of the socket shifts which network thread the socket
    // lands on. A fresh shell each time starts the distribution anew.
    for (int opened_before = 0; opened_before < 6; ++opened_before) {
        RunningShell shell(app.application());
        std::vector<std::unique_ptr<KeptConnection>> connections;
        // These connections are kept open and unused for now, so that they hold their places; each
        // of them makes calls further down.
        for (int i = 0; i < opened_before; ++i) connections.push_back(std::make_unique<KeptConnection>(shell.port));
        auto [status, socket] = EventClient::connect(shell.port, "/events?token=" + shell.token,
                                                     {{"Host", shell.app_host()}, {"Origin", shell.origin()}});
        ASSERT_EQ(status, 101);
        // One more is opened after the socket, so there is a calling connection on both sides of
        // it, and at least one when nothing was opened before.
        connections.push_back(std::make_unique<KeptConnection>(shell.port));
        // With n connections ahead of the socket there are n + 1 callers with three rounds each,
        // which makes 63 calls over the six shells.
        for (std::size_t c = 0; c < connections.size(); ++c) {
            for (int round = 0; round < 3; ++round) {
                const auto where = "socket after " + std::to_string(opened_before) + ", connection " +
                                   std::to_string(c) + ", round " + std::to_string(round);
                auto answer =
                    connections[c]->post("/ipc/stream", shell.call_headers(), R"({"channel":{"__channel":"t-1"}})");
                ASSERT_TRUE(answer) << where;
                ASSERT_EQ(answer->body, R"({"ok":true})") << where;
                EXPECT_TRUE(socket->input_waiting()) << where;
                // Reads the five frames in order and leaves the socket empty, without which the
                // check for waiting input would mean nothing in the next round.
                for (const std::string& frame : frames) ASSERT_EQ(socket->next().value_or("<none>"), frame) << where;
            }
        }
    }
}

TEST_F(HttpShellTest, EachSendersOrderHoldsAcrossThreads) {
    RunningShell shell(app.application());
    auto [status, socket] =
        EventClient::connect(shell.port, "/events?token=" + shell.token, {{"Host", shell.app_host()}});
    ASSERT_EQ(status, 101);
    // Channel names may be numbers as well as strings, which is why the keys below are the bare
    // texts 1 and 2.
    EXPECT_EQ(shell.call("burst", R"({"a":{"__channel":1},"b":{"__channel":2}})").status, 200);
    // The next number expected from each channel. The key is the channel's compact JSON text, so a
    // name that came back as a string would carry quotes and miss these entries.
    std::map<std::string, int> next_of{{"1", 0}, {"2", 0}};
    for (int i = 0; i < 400; ++i) {
        auto frame = socket->next();
        ASSERT_TRUE(frame) << "frame " << i;
        auto doc = json::parse(*frame);
        ASSERT_TRUE(doc);
        std::string channel = json::to_compact(*doc->root().find("channel"));
        // Each channel must count up from 0 without a gap, but the two may interleave in any way.
        // If channel 1 has delivered 0 and 1, its next frame must hold 2, however many frames
        // channel 2 sent in between.
        EXPECT_EQ(doc->root().find("message")->as_uint(), static_cast<std::uint64_t>(next_of[channel]++)) << channel;
    }
}

TEST_F(HttpShellTest, NothingIsDeliveredWithoutASocketAndBadChannelNamesAreRefused) {
    RunningShell shell(app.application());
    // The call itself succeeds and its channel is accepted; only the sends report that nobody was
    // there to receive them.
    EXPECT_EQ(shell.call("stream", R"({"channel":{"__channel":"t-1"}})").body, R"({"ok":false})");
    // A bare number, a bare string, an empty name, a negative and a fractional number, an extra
    // member and a wrong member name. The channel argument has to be an object with __channel
    // alone, holding a non-empty string or a whole number from zero up.
    for (const char* bad : {R"(7)", R"("t-1")", R"({"__channel":""})", R"({"__channel":-1})", R"({"__channel":1.5})",
                            R"({"__channel":"a","x":1})", R"({"channel":1})"}) {
        EXPECT_EQ(shell.call("stream", std::string(R"({"channel":)") + bad + "}").body, R"({"err":"no channel"})")
            << bad;
    }
}

TEST_F(HttpShellTest, TheSocketNeedsTheTokenAndTheAppsOrigin) {
    RunningShell shell(app.application());
    const std::string cookie = "vantarel-token-" + std::to_string(shell.port) + "=" + shell.token;
    EXPECT_EQ(EventClient::connect(shell.port, "/events", {{"Host", shell.app_host()}}).first, 403);
    EXPECT_EQ(
        EventClient::connect(shell.port, "/events?token=" + std::string(64, '0'), {{"Host", shell.app_host()}}).first,
        403);
    // A browser attaches the cookie by itself, so the right cookie is not enough when the Origin
    // names another site.
    EXPECT_EQ(
        EventClient::connect(shell.port, "/events",
                             {{"Host", shell.app_host()}, {"Cookie", cookie}, {"Origin", "http://attacker.example"}})
            .first,
        403);
    // The same cookie opens the socket when no Origin is sent, so a missing Origin is accepted
    // while a wrong one is not.
    EXPECT_EQ(EventClient::connect(shell.port, "/events", {{"Host", shell.app_host()}, {"Cookie", cookie}}).first, 101);
}

// ---- Assets and schemes -----------------------------------------------------------------------------

TEST_F(HttpShellTest, ThePageLoadSetsTheCookieThatOpensTheAssets) {
    RunningShell shell(app.application());
    const std::string port = std::to_string(shell.port);
    // The first load has no cookie yet and brings the token in the query, as the printed address
    // does.
    Answer page = request(shell.port, "GET", "/?token=" + shell.token, {{"Host", shell.app_host()}});
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<p>");
    EXPECT_EQ(page.header("content-type"), "text/html");
    // The port is appended to both media hosts and nothing else changes. Without it the page's
    // images from those hosts would be looked for on port 80 and blocked.
    EXPECT_EQ(page.header("content-security-policy"),
              "default-src 'self'; img-src 'self' data: http://vantarel-media.localhost:" + port +
                  " http://vantarel-source.localhost:" + port);
    EXPECT_EQ(page.header("set-cookie"),
              "vantarel-token-" + port + "=" + shell.token + "; Path=/; HttpOnly; SameSite=Strict");

    // Another cookie comes first, so the host has to search the list rather than compare the
    // header as a whole.
    Headers with_cookie = {{"Host", shell.app_host()},
                           {"Cookie", "other=1; vantarel-token-" + port + "=" + shell.token}};
    Answer script = request(shell.port, "GET", "/assets/app.js", with_cookie);
    EXPECT_EQ(script.status, 200);
    EXPECT_EQ(script.body, "1;");
    EXPECT_EQ(script.header("content-type"), "text/javascript");
    // The policy goes out with each asset, while the cookie is set only by the page load that
    // brought the token.
    EXPECT_FALSE(script.header("content-security-policy").empty());
    EXPECT_TRUE(script.header("set-cookie").empty());

    // HEAD reports the length that GET would deliver, here 2 for "1;", but sends no body.
    Answer head = request(shell.port, "HEAD", "/assets/app.js", with_cookie);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("content-length"), "2");
    EXPECT_EQ(head.body, "");

    EXPECT_EQ(request(shell.port, "GET", "/assets/app.js", {{"Host", shell.app_host()}}).status, 403);
    // The cookie's name contains the port. The token is right but stands under the name for port
    // 1, so this shell does not find it; the naming keeps shells on one machine from overwriting
    // each other's cookie.
    EXPECT_EQ(
        request(shell.port, "GET", "/", {{"Host", shell.app_host()}, {"Cookie", "vantarel-token-1=" + shell.token}})
            .status,
        403);
    // Asked with the cookie, since without it the answer would be 403 and tell nothing about the
    // missing asset.
    EXPECT_EQ(request(shell.port, "GET", "/missing.css", with_cookie).status, 404);
}

TEST_F(HttpShellTest, SchemeRequestsReachTheirHandlerWithoutTheToken) {
    RunningShell shell(app.application());
    const std::string port = std::to_string(shell.port);
    // The Host name picks the handler, and the token comes in the query because a media element
    // cannot add a header of its own.
    Answer media =
        request(shell.port, "GET", "/abc-123?start=5&token=" + shell.token,
                {{"Host", "vantarel-source.localhost:" + port}, {"Range", "bytes=0-4"}, {"Origin", shell.origin()}});
    EXPECT_EQ(media.status, 206);
    EXPECT_EQ(media.body, "media");
    EXPECT_EQ(media.header("content-type"), "video/mp4");
    // Only the app's own page may read it, whatever the handler said.
    EXPECT_EQ(media.header("access-control-allow-origin"), shell.origin());

    // The header is accepted in place of the query, and the handler must not see it there either.
    Answer session = request(shell.port, "GET", "/session/page.html",
                             {{"Host", "vantarel-media.localhost:" + port}, {"X-Vantarel-Token", shell.token}});
    EXPECT_EQ(session.status, 206);

    EXPECT_EQ(request(shell.port, "GET", "/abc-123", {{"Host", "vantarel-source.localhost:" + port}}).status, 403);
    // The token is right and only the Origin is foreign, so this refusal rests on the Origin
    // alone.
    EXPECT_EQ(request(shell.port, "GET", "/abc-123?token=" + shell.token,
                      {{"Host", "vantarel-source.localhost:" + port}, {"Origin", "http://attacker.example"}})
                  .status,
              403);
    // The page's cookie is not a scheme request's key.
    EXPECT_EQ(request(shell.port, "GET", "/abc-123",
                      {{"Host", "vantarel-source.localhost:" + port},
                       {"Cookie", "vantarel-token-" + port + "=" + shell.token}})
                  .status,
              403);

    std::lock_guard lock(app.mutex);
    // Five requests were made and two recorded: the three refused ones did not reach a handler.
    ASSERT_EQ(app.scheme_requests.size(), 2u);
    const auto& [name, seen] = app.scheme_requests[0];
    EXPECT_EQ(name, "vantarel-source");
    EXPECT_EQ(seen.method, "GET");
    // The token is cut out of the query and the rest is kept, so ?start=5&token=... arrives as
    // ?start=5. The port stays in the address.
    EXPECT_EQ(seen.uri, "http://vantarel-source.localhost:" + port + "/abc-123?start=5");
    bool has_range = false;
    for (const auto& [key, value] : seen.headers) {
        // Looks for the token in each header value, which catches it whichever field it came in.
        EXPECT_EQ(value.find(shell.token), std::string::npos) << key;
        if (key == "Range") has_range = value == "bytes=0-4";
    }
    EXPECT_TRUE(has_range);
    EXPECT_EQ(app.scheme_requests[1].first, "vantarel-media");
    EXPECT_EQ(app.scheme_requests[1].second.uri, "http://vantarel-media.localhost:" + port + "/session/page.html");
    for (const auto& [key, value] : app.scheme_requests[1].second.headers)
        EXPECT_EQ(value.find(shell.token), std::string::npos) << key;
}

// ---- Dialogs ----------------------------------------------------------------------------------------

TEST_F(HttpShellTest, TestsScriptTheDialogsOverTheEndpoint) {
    HttpShellOptions options;
    // Giving the host a script both replaces the real dialogs and opens the /test/dialogs
    // endpoint.
    options.dialog_script = std::make_shared<platform::ScriptedDialogs>();
    RunningShell shell(app.application(), options);
    Headers headers = {{"Host", shell.app_host()}, {"X-Vantarel-Token", shell.token}};

    // The answers are used up in the order they are listed, so the calls below must ask for a
    // folder, a confirmation and a folder again. A null path stands for a cancelled picker.
    Answer appended = request(shell.port, "POST", "/test/dialogs", headers,
                              R"([{"kind":"folder","path":"/home/me/Projects"},{"kind":"confirm","confirmed":true},)"
                              R"({"kind":"folder","path":null}])");
    EXPECT_EQ(appended.status, 200);
    EXPECT_EQ(shell.call("pick").body, R"({"ok":"/home/me/Projects"})");
    EXPECT_EQ(shell.call("confirm").body, R"({"ok":true})");
    EXPECT_EQ(shell.call("pick").body, R"({"ok":null})");
    // Nothing left: cancelled.
    EXPECT_EQ(shell.call("confirm").body, R"({"ok":false})");

    // A malformed script is refused whole.
    for (const char* bad :
         {R"([{"kind":"confirm","confirmed":true},{"kind":"confirm"}])", R"([{"kind":"message","answer":"maybe"}])",
          R"([{"kind":"file","path":"/x","answer":"ok"}])", R"({"kind":"confirm"})",
          R"([{"kind":"folder","path":""}])"}) {
        Answer refused = request(shell.port, "POST", "/test/dialogs", headers, bad);
        EXPECT_EQ(refused.status, 400) << bad;
        EXPECT_TRUE(refused.body.starts_with("invalid dialog answer")) << refused.body;
    }
    Answer state = request(shell.port, "GET", "/test/dialogs", headers);
    // Four dialogs were shown, including the last confirmation that had no scripted answer.
    // Pending is 0, so nothing of the refused scripts was kept.
    EXPECT_EQ(state.body, R"({"shown":[{"kind":"folder","title":"Choose a folder","text":""},)"
                          R"({"kind":"confirm","title":"Delete?","text":"Really delete it?"},)"
                          R"({"kind":"folder","title":"Choose a folder","text":""},)"
                          R"({"kind":"confirm","title":"Delete?","text":"Really delete it?"}],"pending":0})");
    EXPECT_EQ(request(shell.port, "GET", "/test/dialogs", {{"Host", shell.app_host()}}).status, 403);
}

TEST_F(HttpShellTest, TestsDropFilesOntoTheWindowOverTheEndpoint) {
    std::mutex mutex;
    std::vector<std::string> drops;
    HttpShellOptions options;
    // The callback holds references to the mutex and the list, which are declared before the shell
    // and therefore outlive it. The lock is needed because the host calls it from its own thread.
    options.drop_injector = [&](std::vector<std::filesystem::path> paths, double x, double y) {
        std::lock_guard lock(mutex);
        std::string text;
        for (const auto& path : paths) text += path.string() + " ";
        drops.push_back(text + "at " + std::to_string(x) + "," + std::to_string(y));
    };
    RunningShell shell(app.application(), options);
    Headers headers = {{"Host", shell.app_host()}, {"X-Vantarel-Token", shell.token}};

    Answer dropped = request(shell.port, "POST", "/test/drops", headers,
                             R"({"paths":["/home/me/Photos","/home/me/a b.txt"],"clientX":300.5,"clientY":150})");
    EXPECT_EQ(dropped.status, 200);
    EXPECT_EQ(dropped.body, R"({"ok":null})");
    // A path that is no list, a missing coordinate, an empty path and text that is no JSON. None
    // of them may reach the injector, which the single recorded drop confirms at the end.
    for (const char* bad : {R"({"paths":"/a","clientX":1,"clientY":2})", R"({"paths":["/a"],"clientX":1})",
                            R"({"paths":[""],"clientX":1,"clientY":2})", "not json"}) {
        Answer refused = request(shell.port, "POST", "/test/drops", headers, bad);
        EXPECT_EQ(refused.status, 400) << bad;
        EXPECT_TRUE(refused.body.starts_with("invalid drop")) << refused.body;
    }
    EXPECT_EQ(request(shell.port, "GET", "/test/drops", headers).status, 405);
    EXPECT_EQ(request(shell.port, "POST", "/test/drops", {{"Host", shell.app_host()}},
                      R"({"paths":["/a"],"clientX":1,"clientY":2})")
                  .status,
              403);
    // A call queued after the drop runs after it.
    EXPECT_EQ(shell.call("count").status, 200);
    std::lock_guard lock(mutex);
    // to_string writes six decimals, so 300.5 becomes 300.500000. The space inside the second name
    // shows that paths are passed on undivided.
    EXPECT_EQ(drops, std::vector<std::string>{"/home/me/Photos /home/me/a b.txt at 300.500000,150.000000"});
}

TEST_F(HttpShellTest, TestsCloseTheWindowAsAUserDoesOverTheEndpoint) {
    HttpShellOptions options;
    options.close_request_injection = true;
    RunningShell shell(app.application(), options);
    Headers headers = {{"Host", shell.app_host()}, {"X-Vantarel-Token", shell.token}};
    auto [status, socket] = EventClient::connect(shell.port, "/events?token=" + shell.token,
                                                 {{"Host", shell.app_host()}, {"Origin", shell.origin()}});
    ASSERT_EQ(status, 101);
    Answer requested = request(shell.port, "POST", "/test/close-request", headers);
    EXPECT_EQ(requested.status, 200);
    EXPECT_EQ(requested.body, R"({"ok":null})");
    // The request only tells the page that closing was asked for. The shell goes on serving, as
    // the next request shows by being answered.
    EXPECT_EQ(socket->next().value_or("<none>"), R"({"event":"vantarel:close-requested","payload":null})");
    EXPECT_EQ(request(shell.port, "POST", "/test/close-request", {{"Host", shell.app_host()}}).status, 403);

    // A shell without the option has no such endpoint, so the right token gets 404, whereas above
    // a missing token gets 403.
    RunningShell without(app.application());
    EXPECT_EQ(request(without.port, "POST", "/test/close-request",
                      {{"Host", without.app_host()}, {"X-Vantarel-Token", without.token}})
                  .status,
              404);
}

// Without a script the page draws the dialogs: a dialog is an event on the page's socket, and the page's
// answer reaches it through a call that passes the call waiting for it on the dispatcher thread.
TEST_F(HttpShellTest, WithoutAScriptThePageDrawsTheDialogs) {
    ShellApplication application = app.application();
    // Gets a look at each call before it is queued. Returning true means the call has been
    // answered here; returning false leaves it for the normal path, so the reply may be moved out
    // only after the name has matched.
    application.invoke_unless_main_thread = [this](dispatch::Invocation& inv, bool) {
        if (inv.command != "answer_dialog") return false;
        dispatch::Resolver resolver(std::move(inv.reply));
        auto doc = json::parse_arguments(std::get<std::string>(inv.body));
        platform::PageDialogAnswer answer;
        // A null or missing path leaves the answer's path unset, which is how the page says that
        // the user cancelled.
        if (const json::Value* path = doc->root().find("path"); path && path->is_string())
            answer.path = std::filesystem::path(std::string(path->as_string()));
        // False when no open dialog has this id, as with an answer given twice.
        auto taken =
            app.dialogs->answer_page_dialog(std::string(doc->root().find("requestId")->as_string()), std::move(answer));
        resolver.resolve(taken ? "true" : "false");
        return true;
    };
    RunningShell shell(std::move(application));
    // No page is connected: the dialog cannot be shown, and says so.
    EXPECT_EQ(shell.call("pick").body, R"({"err":"DialogUnavailable"})");
    EXPECT_EQ(shell.call("confirm").body, R"({"ok":false})");

    auto [status, socket] = EventClient::connect(shell.port, "/events?token=" + shell.token,
                                                 {{"Host", shell.app_host()}, {"Origin", shell.origin()}});
    ASSERT_EQ(status, 101);
    // The empty string stands for cancelling and is sent as a null path, so both outcomes take the
    // same route.
    for (const std::string chosen : {"/home/me/Projects", ""}) {
        // The pick blocks until the dialog is answered, so it needs a thread of its own. The
        // launch policy matters: a deferred call would start only at get(), and the wait for the
        // dialog's frame would never end.
        auto picked = std::async(std::launch::async, [&] { return shell.call("pick").body; });
        const auto frame = socket->next();
        ASSERT_TRUE(frame);
        auto event = json::parse(*frame);
        ASSERT_TRUE(event) << *frame;
        EXPECT_EQ(event->root().find("event")->as_string(), "vantarel:dialog");
        const json::Value& request = *event->root().find("payload");
        EXPECT_EQ(request.find("kind")->as_string(), "folder");
        EXPECT_EQ(request.find("title")->as_string(), "Choose a folder");
        // The id ties the answer to this one dialog. It comes from the frame, as the page has no
        // other way to learn it.
        const std::string id(request.find("id")->as_string());
        const std::string path = chosen.empty() ? "null" : json::to_compact(json::Value::string(chosen));
        const std::string answer =
            R"({"requestId":)" + json::to_compact(json::Value::string(id)) + R"(,"path":)" + path + "}";
        // Answered while the pick still occupies the dispatcher thread. If this call were queued
        // behind the pick, each would wait for the other.
        EXPECT_EQ(shell.call("answer_dialog", answer).body, R"({"ok":true})");
        EXPECT_EQ(picked.get(), chosen.empty() ? R"({"ok":null})" : R"({"ok":"/home/me/Projects"})");
        // Answered once: a second answer finds no dialog open.
        EXPECT_EQ(shell.call("answer_dialog", answer).body, R"({"ok":false})");
    }

    // The page is reloaded while its dialog is open: the new page's socket opens before the old one
    // closes, and the dialog the old page showed is cancelled rather than left waiting.
    auto picked = std::async(std::launch::async, [&] { return shell.call("pick").body; });
    // Waits until the old page has been told of the dialog, so the reload surely happens while it
    // is open.
    ASSERT_TRUE(socket->next());
    auto [reloaded_status, reloaded] = EventClient::connect(shell.port, "/events?token=" + shell.token,
                                                            {{"Host", shell.app_host()}, {"Origin", shell.origin()}});
    ASSERT_EQ(reloaded_status, 101);
    // Closes the old page's socket only after the new one is connected. There is thus no moment
    // without a page, and the cancelling cannot depend on the last socket going away.
    socket.reset();
    // The waiting call returns null like a cancelled picker, not the error given when no page is
    // connected.
    EXPECT_EQ(picked.get(), R"({"ok":null})");
}

}  // namespace
}  // namespace vantarel::shell::testing
