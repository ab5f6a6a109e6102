// The loopback host in front of the real dispatcher: the set-up step builds it on the host's dispatcher
// thread, and its answers, gate refusals and channels travel over HTTP and the WebSocket.

#include <gtest/gtest.h>

#include "dispatch/dispatch_test_support.hpp"
#include "running_shell.hpp"

namespace vantarel::shell::testing {
namespace {

using dispatch::testing::kBlockedByInternetWorld;

class RealDispatcherTest : public ::testing::Test {
protected:
    RealDispatcherTest() {
        states.local_state = std::make_shared<dispatch::LocalState>();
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

}  // namespace
}  // namespace vantarel::shell::testing
