// Terminal sessions with real shells in real pseudo terminals: what reaches the channel, the running
// limit, restarts, stops and drains, and that an ended session leaves no process behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "native/terminals/terminal_sessions.hpp"
#include "support/temp_dir.hpp"
#include "support/text_patterns.hpp"

namespace vantarel::native {
namespace {

using namespace std::chrono_literals;

// The tests drive TerminalSessions from outside: a Recorder hands out the channel, the fixture
// types commands into the shell, and the test waits until the expected text or message has been
// recorded. Messages are compared as raw JSON text, so this constant must match what is sent
// character for character. Shell output arrives at its own pace, so tests wait for it; what a call
// such as stop or restart must have sent before it returns is checked at once. Where a typed word
// is broken by quotes, as in rou''nd, the terminal's echo of the command line cannot be mistaken
// for the command's output.
const std::string kExited = R"({"kind":"exited"})";

// What one channel received, in order, with a way to wait for a condition on it.
class Recorder {
public:
    // The returned function holds a plain pointer to this recorder, so the recorder must outlive
    // every copy of it. Once close() has been called it answers false and drops the message, which
    // is how a receiver that went away looks to the sender.
    TerminalChannel channel() {
        return [this](std::string message) {
            std::lock_guard lock(mutex_);
            if (closed_) return false;
            messages_.push_back(std::move(message));
            changed_.notify_all();
            return true;
        };
    }
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    // Returns a copy taken under the lock, so callers can walk the list while new messages keep
    // arriving. An index into one copy stays valid in later ones, because messages are only ever
    // appended.
    std::vector<std::string> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    // The bytes of every "output" message from message `from` on, joined.
    std::string output(std::size_t from = 0) const {
        // Text may be cut anywhere between two messages, so searches have to run on the joined
        // bytes and not on single chunks.
        std::string out;
        for (const std::string& chunk : chunks(from)) out += chunk;
        return out;
    }
    std::vector<std::string> chunks(std::size_t from = 0) const {
        std::vector<std::string> list;
        const auto all = messages();
        // `from` counts messages of every kind, not only output, so a size taken from messages()
        // can be passed here directly.
        for (std::size_t i = from; i < all.size(); ++i) {
            const std::string& m = all[i];
            if (!m.starts_with(R"({"kind":"output","data":[)")) continue;
            std::string bytes;
            const std::size_t open = m.find('[');
            const std::size_t close = m.find(']');
            std::size_t at = open + 1;
            // For {"kind":"output","data":[88,226]} the first round reads 88 up to the comma and
            // the second reads 226 up to the bracket, giving the bytes X and E2. After that `at`
            // is past `close` and the loop ends. An empty array has `at` equal to `close` from the
            // start and yields an empty chunk.
            while (at < close) {
                std::size_t end = m.find_first_of(",]", at);
                bytes.push_back(static_cast<char>(std::stoi(m.substr(at, end - at))));
                at = end + 1;
            }
            list.push_back(std::move(bytes));
        }
        return list;
    }
    std::size_t count(const std::string& message) const {
        std::size_t n = 0;
        for (const std::string& m : messages()) n += m == message ? 1 : 0;
        return n;
    }
    // The condition reads the messages itself, so it runs unlocked; a message that arrives while it runs
    // is seen by the count taken before it, and conditions on other things (a process that ends) are
    // asked again every 10 ms.
    bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (true) {
            std::size_t seen = 0;
            {
                std::lock_guard lock(mutex_);
                seen = messages_.size();
            }
            // Asked before the deadline is looked at, so the condition runs at least once, and
            // once more after the last sleep.
            if (condition()) return true;
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) return false;
            std::unique_lock lock(mutex_);
            // If `seen` was 3 and a fourth message came in while the condition ran, the predicate
            // is already true and there is no sleep. Taking the earlier of the two times keeps the
            // last sleep from running past the limit.
            changed_.wait_until(lock, std::min(deadline, now + 10ms), [&] { return messages_.size() != seen; });
        }
    }
    bool wait_for_output(const std::string& text, std::size_t from = 0) const {
        return wait_for([&] { return output(from).find(text) != std::string::npos; });
    }

private:
    // Mutable, like the condition variable, so that the const readers can lock and wait.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> messages_;
    bool closed_ = false;
};

// Only a view: `text` must live until the call that receives the bytes has returned.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Whether a process is alive (a zombie counts as ended).
bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    // The line looks like "412 (bash) S 1 ...", with the state letter two places after the closing
    // parenthesis. The name may itself contain spaces and parentheses, so the search runs from the
    // end; the fields after the name hold none.
    const auto close = line.rfind(')');
    return line[close + 2] != 'Z' && line[close + 2] != 'X';
}

// Asks every 10 ms, 500 times, so a process gets about five seconds to end before the answer is
// false.
bool ends_soon(pid_t pid) {
    for (int i = 0; i < 500; ++i) {
        if (!alive(pid)) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

class TerminalSessionsTest : public ::testing::Test {
protected:
    std::shared_ptr<TerminalSessions> make(std::vector<ShellProgram> programs) {
        TerminalSettings settings;
        settings.programs = std::move(programs);
        settings.start_folder = home.path().string();
        return TerminalSessions::create(std::move(settings));
    }
    // A quiet interactive shell: no start-up files, a fixed prompt.
    static ShellProgram quiet_bash() { return {"/bin/bash", {"--noprofile", "--norc", "-i"}}; }

    records::TerminalSessionDto open(const std::string& poster, Recorder& recorder, std::uint16_t cols = 0,
                                     std::uint16_t rows = 0, const std::string& world = "world-1") {
        // Zero columns and rows ask for the default size. A failure is noted with EXPECT, since
        // ASSERT cannot be used in a function that returns a value; the caller then gets an empty
        // record.
        auto opened = sessions->start_session(poster, world, cols, rows, recorder.channel());
        EXPECT_TRUE(opened) << (opened ? "" : opened.error().log_text());
        return opened ? *opened : records::TerminalSessionDto{};
    }
    void type(const std::string& session, const std::string& text) {
        // The text is sent as it stands, so a command needs its own "\n" to run. A failed ASSERT
        // leaves only this helper, and the calling test goes on.
        auto written = sessions->write_input(session, bytes_of(text));
        ASSERT_TRUE(written) << written.error().log_text();
    }
    // The shell's own pid, asked of the shell.
    // Types `command` and answers the number the shell prints between "<mark>=" and "=". The echoed command
    // line holds the mark too (more than once when the line editor redraws it), never with digits after it.
    pid_t printed_number(const std::string& session, Recorder& recorder, const std::string& command,
                         const std::string& mark) {
        // Taken before typing, so an earlier answer with the same mark is not picked up and a fast
        // new one is not missed.
        const std::size_t from = recorder.messages().size();
        type(session, command);
        // The echoed "echo pid=$$=" does not match because no digits follow the mark; the printed
        // "pid=4321=" does. The closing "=" guards against a number cut between two messages:
        // "pid=43" alone does not match yet.
        const std::string printed = mark + "=([0-9]+)=";
        std::string digits;
        EXPECT_TRUE(recorder.wait_for([&] {
            const std::string out = recorder.output(from);
            const auto found = vantarel::testing::search_groups(out, printed);
            if (!found) return false;
            digits = (*found)[1];
            return true;
        })) << recorder.output(from);
        // Answers -1 when nothing was printed in time.
        return digits.empty() ? -1 : static_cast<pid_t>(std::stoi(digits));
    }

    pid_t shell_pid(const std::string& session, Recorder& recorder) {
        // The shell replaces $$ with its own process id.
        return printed_number(session, recorder, "echo pid=$$=\n", "pid");
    }

    // Channels outlive every registry of the test, so a late message never meets a gone recorder.
    Recorder& make_recorder() { return *recorders_.emplace_back(std::make_unique<Recorder>()); }
    // Members are destroyed in reverse order, so the recorders, declared before `sessions`, go
    // after it. The recorders are held by pointer, so a reference to one stays good as more are
    // added.
    std::deque<std::unique_ptr<Recorder>> recorders_;

    // Must stay above `sessions`, whose initializer calls make(), and make() reads the path of
    // this folder.
    testing::TempDir home;
    std::shared_ptr<TerminalSessions> sessions = make({quiet_bash()});
};

TEST_F(TerminalSessionsTest, TypedInputIsEchoedBackAndTheShellStartsInTheStartFolder) {
    Recorder& recorder = make_recorder();
    const auto dto = open("poster-a", recorder);
    ASSERT_TRUE(dto.session_id);
    EXPECT_EQ(dto.session_id->size(), 36u);
    // A UUID is written in groups of 8-4-4-4-12 characters, so index 14 (8+1+4+1) starts the third
    // group and holds the version digit: 4 for a random one.
    EXPECT_EQ((*dto.session_id)[14], '4');
    EXPECT_EQ(dto.shell, "bash");
    EXPECT_TRUE(dto.running);
    EXPECT_FALSE(dto.safety_warning_required);
    // The reader runs before "started" is sent, so a quick prompt may come first.
    EXPECT_EQ(recorder.count(R"({"kind":"started","shell":"bash"})"), 1u);

    type(*dto.session_id, "echo rou''nd; pwd; echo $TERM\n");
    // Waits for the last of the three answers, so the two before it are already recorded when the
    // next line looks for them. The terminal turns each "\n" the programs print into "\r\n".
    EXPECT_TRUE(recorder.wait_for_output("xterm-256color\r\n")) << recorder.output();
    EXPECT_NE(recorder.output().find("round\r\n" + home.path().string() + "\r\n"), std::string::npos);
    for (const std::string& chunk : recorder.chunks()) EXPECT_LE(chunk.size(), 8192u);
}

TEST_F(TerminalSessionsTest, AMultiByteCharacterSplitAcrossReadsArrivesAsTwoChunksThatJoinToIt) {
    Recorder& recorder = make_recorder();
    const auto dto = open("poster-a", recorder);
    // The octal escapes are the bytes E2, 82 and AC, which together encode the euro sign. The
    // pause between the two printf calls makes the first byte arrive in a read of its own. The
    // echo shows the escapes as plain text, so it holds none of these bytes.
    type(*dto.session_id, "printf 'X\\342'; sleep 0.3; printf '\\202\\254Y\\n'\n");
    ASSERT_TRUE(
        recorder.wait_for_output("X\xE2\x82\xAC"
                                 "Y"))
        << recorder.output();
    bool split = false;
    // A chunk ending in the lone first byte shows that an incomplete character is passed on at
    // once, neither held back nor replaced.
    for (const std::string& chunk : recorder.chunks()) split = split || chunk.ends_with("X\xE2");
    EXPECT_TRUE(split);
}

TEST_F(TerminalSessionsTest, DefaultSizeAndResizeAreSeenByTheShell) {
    Recorder& recorder = make_recorder();
    const auto dto = open("poster-a", recorder);
    type(*dto.session_id, "stty size\n");
    // stty prints rows before columns, while resize takes columns first: the default of 100
    // columns and 30 rows reads "30 100", and resize(120, 40) reads "40 120".
    ASSERT_TRUE(recorder.wait_for_output("30 100\r\n")) << recorder.output();
    ASSERT_TRUE(sessions->resize(*dto.session_id, 120, 40));
    type(*dto.session_id, "stty size\n");
    EXPECT_TRUE(recorder.wait_for_output("40 120\r\n")) << recorder.output();
}

TEST_F(TerminalSessionsTest, SizesOutsideTheBoundsAreRefusedByOpenResizeAndRestart) {
    Recorder& recorder = make_recorder();
    const auto dto = open("poster-a", recorder);
    struct Case {
        std::uint16_t cols, rows;
        bool accepted;
    };
    // Accepted are 10 to 500 columns and 4 to 200 rows, both ends included, and 0x0 for the
    // default. Each refused row breaks just one of the four bounds.
    const Case cases[] = {{0, 0, true},     {10, 4, true},   {500, 200, true}, {9, 30, false},
                          {501, 30, false}, {100, 3, false}, {100, 201, false}};
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.cols) + "x" + std::to_string(c.rows);
        auto resized = sessions->resize(*dto.session_id, c.cols, c.rows);
        EXPECT_EQ(resized.has_value(), c.accepted) << name;
        if (!c.accepted) {
            EXPECT_EQ(resized.error().kind(), ErrorKind::InvalidTerminalRequest) << name;
            Recorder& other = make_recorder();
            // Uses a poster without a session, so this is a real start and not a reattachment to
            // the running shell.
            auto opened = sessions->start_session("poster-b", "world-1", c.cols, c.rows, other.channel());
            ASSERT_FALSE(opened) << name;
            EXPECT_EQ(opened.error().kind(), ErrorKind::InvalidTerminalRequest) << name;
            auto restarted = sessions->restart(*dto.session_id, c.cols, c.rows);
            ASSERT_FALSE(restarted) << name;
            EXPECT_EQ(restarted.error().kind(), ErrorKind::InvalidTerminalRequest) << name;
        }
    }
    // The first shell is still the only one: a refused open started nothing, and a refused restart
    // did not end the shell it was meant to replace.
    EXPECT_EQ(sessions->running_count(), 1u);
}

TEST_F(TerminalSessionsTest, InputLimitsAndUnknownSessions) {
    // Empty input succeeds even for an unknown session, while a single byte for the same id is
    // refused as expired.
    EXPECT_TRUE(sessions->write_input("no-such-session", {}));
    auto unknown = sessions->write_input("no-such-session", bytes_of("x"));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().kind(), ErrorKind::TerminalSessionExpired);

    Recorder& recorder = make_recorder();
    const auto dto = open("poster-a", recorder);
    // A comment line: the shell reads and ignores it.
    std::string largest = "#" + std::string(65534, 'a') + "\n";
    // "#", 65534 letters and the newline make exactly 65536 bytes, the most one call may carry.
    // The newline added next makes 65537, which is refused.
    EXPECT_TRUE(sessions->write_input(*dto.session_id, bytes_of(largest)));
    largest.push_back('\n');
    auto too_large = sessions->write_input(*dto.session_id, bytes_of(largest));
    ASSERT_FALSE(too_large);
    EXPECT_EQ(too_large.error().kind(), ErrorKind::InvalidTerminalRequest);
}

TEST_F(TerminalSessionsTest, InputForAShellThatReadsNothingNeverBlocksTheCaller) {
    Recorder& recorder = make_recorder();
    const auto dto = open("poster-a", recorder);
    type(*dto.session_id, "sleep 300\n");
    const std::string block(65536, 'z');
    const auto started = std::chrono::steady_clock::now();
    bool refused = false;
    // Forty blocks of 64 KiB are 2.5 MiB, well over the 1 MiB that may wait, so a refusal has to
    // come before the loop runs out. Sixteen blocks alone make 1 MiB; what the terminal itself
    // takes in comes on top.
    for (int i = 0; i < 40 && !refused; ++i) {
        auto written = sessions->write_input(*dto.session_id, bytes_of(block));
        if (!written) {
            EXPECT_EQ(written.error().kind(), ErrorKind::TerminalIo);
            refused = true;
        }
    }
    EXPECT_TRUE(refused);  // more than 1 MiB waiting
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    // Stopping must still work while refused and waiting input has piled up behind a busy shell.
    EXPECT_TRUE(sessions->stop(*dto.session_id));
}

TEST_F(TerminalSessionsTest, StopEndsTheShellAndItsBackgroundJobsAndReportsExitedOnce) {
    Recorder& recorder = make_recorder();
    const auto dto = open("poster-a", recorder);
    const pid_t shell = shell_pid(*dto.session_id, recorder);
    // $! is the process id of the job just put in the background. As the job has its own process
    // group, a signal to the shell's group alone would not reach it.
    const pid_t job = printed_number(*dto.session_id, recorder, "sleep 300 & echo job=$!=\n", "job");
    ASSERT_GT(job, 0);
    ASSERT_TRUE(alive(job));
    ASSERT_NE(getpgid(job), getpgid(shell));  // job control put it in a group of its own

    EXPECT_TRUE(sessions->stop(*dto.session_id));
    // Checked without waiting: "exited" must have been delivered by the time stop returns.
    EXPECT_EQ(recorder.count(kExited), 1u);
    EXPECT_TRUE(ends_soon(job));
    EXPECT_TRUE(ends_soon(shell));
    // The exit waiter reaps the shell: no zombie of it stays.
    EXPECT_TRUE(recorder.wait_for([&] { return ::kill(shell, 0) != 0; }, 5s));
    // Counted again after the shell has been reaped, since noticing the shell's end must not send
    // a second "exited".
    EXPECT_EQ(recorder.count(kExited), 1u);

    // stop also removes the session, so its id is unknown from here on and the same poster gets a
    // new one below.
    auto again = sessions->stop(*dto.session_id);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind(), ErrorKind::TerminalSessionExpired);
    Recorder& next = make_recorder();
    const auto reopened = open("poster-a", next);
    EXPECT_NE(reopened.session_id, dto.session_id);
}

TEST_F(TerminalSessionsTest, AShellThatExitsReportsExitedAndCanBeRestartedWithoutOldBytes) {
    Recorder& recorder = make_recorder();
    const auto dto = open("poster-a", recorder);
    type(*dto.session_id, "exit\n");
    ASSERT_TRUE(recorder.wait_for([&] { return recorder.count(kExited) == 1; }));
    // A shell that ended by itself leaves its session registered, but input and resizing are
    // refused as expired until it is restarted.
    auto write = sessions->write_input(*dto.session_id, bytes_of("x"));
    ASSERT_FALSE(write);
    EXPECT_EQ(write.error().kind(), ErrorKind::TerminalSessionExpired);
    auto resize = sessions->resize(*dto.session_id, 80, 24);
    ASSERT_FALSE(resize);
    EXPECT_EQ(resize.error().kind(), ErrorKind::TerminalSessionExpired);
    EXPECT_EQ(sessions->running_count(), 0u);

    // Reopening the poster reports the session as it is.
    Recorder& second = make_recorder();
    const auto reattached = open("poster-a", second);
    EXPECT_EQ(reattached.session_id, dto.session_id);
    EXPECT_FALSE(reattached.running);
    // Attaching to an ended session replays nothing; the state is only in the returned record.
    EXPECT_TRUE(second.messages().empty());

    auto restarted = sessions->restart(*dto.session_id, 0, 0);
    ASSERT_TRUE(restarted);
    EXPECT_EQ(restarted->session_id, dto.session_id);
    EXPECT_TRUE(restarted->running);
    // The restart reports to the channel attached last, not to the one the session was opened
    // with.
    EXPECT_EQ(second.count(R"({"kind":"started","shell":"bash"})"), 1u);
    type(*dto.session_id, "echo ag''ain\n");
    EXPECT_TRUE(second.wait_for_output("again\r\n"));
}

TEST_F(TerminalSessionsTest, ARestartedSessionNeverShowsBytesOfTheShellItReplaced) {
    Recorder& recorder = make_recorder();
    const auto dto = open("poster-a", recorder);
    // The endless loop makes sure that old output is still on its way at the moment of the
    // restart.
    type(*dto.session_id, "while :; do echo OLDOLD; done\n");
    // The line break between the two words occurs only in real output; the echoed command holds
    // the word once, followed by a semicolon.
    ASSERT_TRUE(recorder.wait_for_output("OLDOLD\r\nOLDOLD"));
    auto restarted = sessions->restart(*dto.session_id, 0, 0);
    ASSERT_TRUE(restarted);
    const auto all = recorder.messages();
    std::size_t started = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Keeps the index of the last "started", which belongs to the new shell. The messages were
        // read right after restart returned, so it must have been sent by then.
        if (all[i].starts_with(R"({"kind":"started")")) started = i;
    }
    // The old output was recorded before the restart, so the new "started" cannot be at index 0; a
    // 0 here would mean none was found.
    ASSERT_GT(started, 0u);
    type(*dto.session_id, "echo NE''W\n");
    ASSERT_TRUE(recorder.wait_for_output("NEW\r\n", started));
    EXPECT_EQ(recorder.output(started).find("OLDOLD"), std::string::npos);
    EXPECT_EQ(recorder.count(kExited), 0u);  // a restart sends no "exited" for the old shell
}

TEST_F(TerminalSessionsTest, RunningLimitReopenAndChannelReplacement) {
    std::vector<Recorder*> recorders;
    std::vector<records::TerminalSessionDto> opened;
    for (int i = 0; i < 4; ++i) {
        recorders.push_back(&make_recorder());
        opened.push_back(open("poster-" + std::to_string(i), *recorders.back()));
    }
    Recorder& fifth = make_recorder();
    // All four places are taken by running shells, so a fifth poster is turned away.
    auto refused = sessions->start_session("poster-4", "world-1", 0, 0, fifth.channel());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::TerminalCapacityReached);

    // Reopening one of the four: the same session, no "started", output now only on the new channel.
    Recorder& replacement = make_recorder();
    const auto again = open("poster-0", replacement);
    EXPECT_EQ(again.session_id, opened[0].session_id);
    EXPECT_TRUE(again.running);
    EXPECT_TRUE(replacement.messages().empty());
    // Marks where the old recorder stood, so that only what reaches it after the channel was
    // replaced is searched.
    const std::size_t before = recorders[0]->messages().size();
    type(*again.session_id, "echo mo''ved\n");
    EXPECT_TRUE(replacement.wait_for_output("moved\r\n"));
    EXPECT_EQ(recorders[0]->output(before).find("moved"), std::string::npos);

    // Once one shell has exited by itself a new one starts, though the exited session stays registered.
    type(*opened[1].session_id, "exit\n");
    ASSERT_TRUE(recorders[1]->wait_for([&] { return recorders[1]->count(kExited) == 1; }));
    // The limit counts running shells, not registered sessions: five are registered now, four of
    // them running. That is also why the restart below is refused.
    EXPECT_TRUE(sessions->start_session("poster-4", "world-1", 0, 0, fifth.channel()));
    // The exited session restarts only below the limit.
    auto restart = sessions->restart(*opened[1].session_id, 0, 0);
    ASSERT_FALSE(restart);
    EXPECT_EQ(restart.error().kind(), ErrorKind::TerminalCapacityReached);
}

TEST_F(TerminalSessionsTest, ConcurrentOpensNeverExceedTheLimitNorStartTwoShellsForOnePoster) {
    std::vector<Recorder*> recorders;
    for (int i = 0; i < 8; ++i) recorders.push_back(&make_recorder());
    std::vector<std::optional<Result<records::TerminalSessionDto>>> results(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            // Each thread fills only its own element of a vector that no longer grows, so no lock
            // is needed; the results are read after the joins.
            results[i].emplace(
                sessions->start_session("poster-" + std::to_string(i), "world-1", 0, 0, recorders[i]->channel()));
        });
    }
    for (auto& t : threads) t.join();
    int started = 0, refused = 0;
    for (const auto& r : results) {
        if (*r)
            ++started;
        else if (r->error().kind() == ErrorKind::TerminalCapacityReached)
            ++refused;
    }
    EXPECT_EQ(started, 4);
    EXPECT_EQ(refused, 4);
    EXPECT_EQ(sessions->running_count(), 4u);

    // Frees the four places, so the second half starts with no running shell and cannot be refused
    // for lack of room.
    sessions->stop_all_sessions();
    Recorder& shared_a = make_recorder();
    Recorder& shared_b = make_recorder();
    std::vector<std::optional<Result<records::TerminalSessionDto>>> same(2);
    std::thread first(
        [&] { same[0].emplace(sessions->start_session("poster-x", "world-1", 0, 0, shared_a.channel())); });
    std::thread second(
        [&] { same[1].emplace(sessions->start_session("poster-x", "world-1", 0, 0, shared_b.channel())); });
    first.join();
    second.join();
    ASSERT_TRUE(*same[0] && *same[1]);
    // Whichever thread comes first starts the shell, and the other must be given that same
    // session.
    EXPECT_EQ((*same[0])->session_id, (*same[1])->session_id);
    EXPECT_EQ(sessions->running_count(), 1u);
    // Which recorder gets the messages depends on the order of the two opens, so only the sum is
    // checked.
    EXPECT_EQ(shared_a.messages().size() + shared_b.messages().size() >= 1, true);
}

TEST_F(TerminalSessionsTest, DrainsEndExactlyTheirSessions) {
    Recorder& a = make_recorder();
    Recorder& b = make_recorder();
    Recorder& c = make_recorder();
    const auto in_first = open("poster-a", a, 0, 0, "world-1");
    const auto also_first = open("poster-b", b, 0, 0, "world-1");
    const auto in_second = open("poster-c", c, 0, 0, "world-2");

    // Each drain must end its own sessions and no others, so the running count falls from 3 to 2,
    // 1 and 0. "exited" is expected as soon as the drain returns.
    sessions->stop_poster_sessions("poster-b");
    EXPECT_EQ(b.count(kExited), 1u);
    EXPECT_EQ(sessions->running_count(), 2u);

    sessions->stop_world_sessions("world-2");
    EXPECT_EQ(c.count(kExited), 1u);
    EXPECT_EQ(a.count(kExited), 0u);
    EXPECT_EQ(sessions->running_count(), 1u);

    sessions->stop_all_sessions();
    EXPECT_EQ(a.count(kExited), 1u);
    EXPECT_EQ(sessions->running_count(), 0u);
    for (const auto& id : {in_first.session_id, also_first.session_id, in_second.session_id}) {
        // Drained sessions are removed, not merely ended, so stopping them by id reports them as
        // expired.
        auto stopped = sessions->stop(*id);
        ASSERT_FALSE(stopped);
        EXPECT_EQ(stopped.error().kind(), ErrorKind::TerminalSessionExpired);
    }
}

TEST_F(TerminalSessionsTest, AChannelTheInterfaceDroppedIsIgnored) {
    Recorder& recorder = make_recorder();
    const auto dto = open("poster-a", recorder);
    recorder.close();
    type(*dto.session_id, "echo gone\n");
    // Gives the shell time to answer into the closed channel before stop is tried.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(sessions->stop(*dto.session_id));
}

TEST_F(TerminalSessionsTest, ProgramsAreTriedInOrderAndTheTwoFailuresAreToldApart) {
    testing::TempDir fixtures;
    const std::string not_executable = (fixtures.path() / "plain-file").string();
    std::ofstream(not_executable) << "not a program\n";
    ::chmod(not_executable.c_str(), 0644);

    // The first program cannot be found, so the second is used; the reported name is the last part
    // of its path.
    sessions = make({{"vantarel-no-such-shell", {"-NoLogo"}}, {"/bin/sh", {}}});
    Recorder& recorder = make_recorder();
    EXPECT_EQ(open("poster-a", recorder).shell, "sh");

    struct Case {
        std::vector<ShellProgram> programs;
        ErrorKind expected;
    };
    // TerminalUnavailable means that none of the programs was found. If one was found but could
    // not be run, be it a file without execute permission or a folder, the result is
    // TerminalStartFailed, whether it comes first or last in the list.
    const Case cases[] = {
        {{{"vantarel-no-such-shell", {}}, {"/nonexistent/vantarel-shell", {}}}, ErrorKind::TerminalUnavailable},
        {{{not_executable, {}}, {"vantarel-no-such-shell", {}}}, ErrorKind::TerminalStartFailed},
        {{{"vantarel-no-such-shell", {}}, {fixtures.path().string(), {}}}, ErrorKind::TerminalStartFailed},
    };
    for (const Case& c : cases) {
        // A new registry for each row, because the programs are fixed when it is created.
        sessions = make(c.programs);
        Recorder& nothing = make_recorder();
        auto failed = sessions->start_session("poster-a", "world-1", 0, 0, nothing.channel());
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().kind(), c.expected);
        EXPECT_TRUE(nothing.messages().empty());
        EXPECT_EQ(sessions->running_count(), 0u);
    }
}

TEST(DefaultShellPrograms, PowerShellFirstThenTheUsersShellThenBash) {
    const auto programs = default_shell_programs();
    ASSERT_GE(programs.size(), 3u);
    EXPECT_EQ(programs[0].program, "pwsh");
    EXPECT_EQ(programs[0].arguments, std::vector<std::string>{"-NoLogo"});
    EXPECT_EQ(programs[1].program, "powershell");
    // Checked from the end, as the number of entries between the second and the last is not fixed.
    EXPECT_EQ(programs.back().program, "/bin/bash");
    EXPECT_TRUE(programs.back().arguments.empty());
}

}  // namespace
}  // namespace vantarel::native
