// Opening a terminal poster through the dispatcher: the poster checks, the one-time safety notice and
// the session that starts with a real shell.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "commands/posters/saving/saving_test_support.hpp"
#include "commands/posters/wall_poster_test_support.hpp"
#include "native/terminals/terminal_sessions.hpp"

namespace vantarel::testing {
namespace {

using namespace std::chrono_literals;

const std::string kInvalidPoster =
    R"({"code":"validation","message":"Check the poster title and shortcut target. Websites must use http:// or https://.","retryable":false})";
const std::string kPosterNotFound =
    R"({"code":"not_found","message":"This wall poster no longer exists.","retryable":false})";

class TerminalOpenTest : public WallPosterTest {
protected:
    TerminalOpenTest() {
        exec("UPDATE app_preferences SET active_room_id = 'plain' WHERE id = 1");
        native::TerminalSettings settings;
        settings.programs = {{"/bin/sh", {}}};
        terminals = native::TerminalSessions::create(settings);
        states.terminals = terminals;
    }
    ~TerminalOpenTest() override { terminals->stop_all_sessions(); }

    std::string poster(const std::string& kind, const std::string& anchor, const std::string& extra = "") {
        PosterInput input;
        input.kind = kind;
        input.anchor = anchor;
        input.extra = extra;
        auto document = parsed(answer("upsert_wall_poster", input.json()));
        return std::string(document.root().find("id")->as_string());
    }
    static std::string open_args(const std::string& poster_id, bool confirm, int channel = 1) {
        return R"({"posterId":")" + poster_id + R"(","cols":0,"rows":0,"confirmSafety":)" +
               (confirm ? "true" : "false") + R"(,"channel":)" + std::to_string(channel) + "}";
    }
    std::string acknowledged() { return one("SELECT terminal_safety_acknowledged FROM app_preferences WHERE id = 1"); }
    // Every output byte a channel received, in order, as ",n,n,…,": the shell's reads may split a line
    // anywhere, so a line is looked for across messages.
    std::string output_numbers(const std::string& channel) {
        std::string numbers = ",";
        for (const std::string& m : host.channel_named(channel)->messages()) {
            const auto at = m.find(R"("data":[)");
            if (at == std::string::npos) continue;
            const auto start = at + 8;
            const auto end = m.find(']', start);
            if (end > start) numbers += m.substr(start, end - start) + ",";
        }
        return numbers;
    }

    std::shared_ptr<native::TerminalSessions> terminals;
};

TEST_F(TerminalOpenTest, TheSafetyNoticeIsAskedOnceThenTheShellStarts) {
    const std::string id = poster("terminal", "w0");
    EXPECT_EQ(answer("terminal_open", open_args(id, false)),
              R"({"sessionId":null,"shell":null,"running":false,"safetyWarningRequired":true})");
    EXPECT_EQ(acknowledged(), "0");
    EXPECT_EQ(terminals->running_count(), 0u);

    const std::string reply = answer("terminal_open", open_args(id, true));
    EXPECT_EQ(acknowledged(), "1");
    const std::string session(parsed(reply).root().find("sessionId")->as_string());
    EXPECT_EQ(reply, R"({"sessionId":")" + session + R"(","shell":"sh","running":true,"safetyWarningRequired":false})");
    // The shell's reader runs before "started" is sent, so its prompt may come first.
    const auto first_messages = host.channel_named("1")->messages();
    EXPECT_EQ(std::count(first_messages.begin(), first_messages.end(), R"({"kind":"started","shell":"sh"})"), 1);

    // Typed through the command, echoed on the channel.
    std::string bytes;
    for (char c : std::string("echo o''k\n")) bytes += (bytes.empty() ? "" : ",") + std::to_string(int(c));
    EXPECT_EQ(answer("terminal_write", R"({"sessionId":")" + session + R"(","data":[)" + bytes + "]}"), "null");
    bool echoed = false;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!echoed && std::chrono::steady_clock::now() < deadline) {
        // "ok\r\n" as numbers
        echoed = output_numbers("1").find(",111,107,13,10,") != std::string::npos;
        if (!echoed) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(echoed);

    // Later opens need no confirmation and reattach to the same session: no second "started", and the
    // shell's next prompt (which may still be on its way) reaches the new channel.
    auto again = parsed(answer("terminal_open", open_args(id, false, 2)));
    EXPECT_EQ(std::string(again.root().find("sessionId")->as_string()), session);
    const auto is_started = [](const std::string& m) { return m.find(R"("kind":"started")") != std::string::npos; };
    EXPECT_EQ(std::ranges::count_if(host.channel_named("2")->messages(), is_started), 0);
    EXPECT_EQ(answer("terminal_stop", R"({"sessionId":")" + session + R"("})"), "null");
    // A last output chunk read before the stop may still follow "exited"; "exited" comes once.
    const auto second = host.channel_named("2")->messages();
    EXPECT_EQ(std::count(second.begin(), second.end(), R"({"kind":"exited"})"), 1);
    EXPECT_EQ(std::ranges::count_if(second, is_started), 0);
}

TEST_F(TerminalOpenTest, OnlyTerminalPostersOfTheActiveWorldOpen) {
    const std::string website = poster("website", "w1", R"(,"websiteUrl":"https://example.com")");
    EXPECT_EQ(refusal("terminal_open", open_args(website, true)), kInvalidPoster);
    EXPECT_EQ(refusal("terminal_open", open_args("no-such-poster", true)), kPosterNotFound);
    const std::string terminal = poster("terminal", "w2");
    exec("UPDATE app_preferences SET active_room_id = (SELECT id FROM rooms WHERE id <> 'plain' LIMIT 1) WHERE id = 1");
    EXPECT_EQ(refusal("terminal_open", open_args(terminal, true)), kInvalidPoster);
    EXPECT_EQ(acknowledged(), "0");  // none of these stored the acknowledgement
    EXPECT_EQ(terminals->running_count(), 0u);
}

TEST_F(TerminalOpenTest, RefusedBesideAnInternetWorld) {
    const std::string id = poster("terminal", "w0");
    show_internet_world();
    EXPECT_EQ(refusal("terminal_open", open_args(id, true)), kLocalAccessBlocked);
    EXPECT_EQ(acknowledged(), "0");
}

}  // namespace
}  // namespace vantarel::testing
