#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "platform_test_support.hpp"
#include "support/recording_opener.hpp"

namespace vantarel::platform {
namespace {

using Argv = std::vector<std::string>;

// Records argument vectors instead of starting programs.
class FakeRunner final : public ProcessRunner {
public:
    Expected<void, IoError> launch(const Argv& argv, std::chrono::milliseconds bound) override {
        launched.push_back(argv);
        bounds.push_back(bound);
        if (launch_error) return Unexpected(*launch_error);
        if (!argv.empty() && failing.contains(argv[0]))
            return Unexpected(IoError::custom(IoKind::Other, argv[0] + " exited with status 1"));
        return {};
    }
    std::vector<Argv> launched;
    std::vector<std::chrono::milliseconds> bounds;
    std::optional<IoError> launch_error;
    std::set<std::string> failing;  // programs that end with a non-zero status
};

TEST(Opener, OpenPassesExactlyOneAbsolutePathArgument) {
    const std::string cwd = std::filesystem::current_path().native();
    struct Case {
        const char* path;
        std::string argument;
    } const cases[] = {
        {"/home/u/report.pdf", "/home/u/report.pdf"},
        {"/home/u/a b;$(rm -rf x)'\".txt", "/home/u/a b;$(rm -rf x)'\".txt"},
        {"-rf", cwd + "/-rf"},
        {"--help", cwd + "/--help"},
        {"mailto:someone", cwd + "/mailto:someone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto runner = std::make_shared<FakeRunner>();
        XdgOpener opener(runner);
        ASSERT_TRUE(opener.open_path(c.path).has_value());
        ASSERT_EQ(runner->launched.size(), 1u);
        EXPECT_EQ(runner->launched[0], (Argv{"xdg-open", c.argument}));
        EXPECT_EQ(runner->bounds[0], kOpenerWait);
    }
}

TEST(Opener, BadPathsAndAddressesAreRefusedWithoutStartingAnything) {
    auto runner = std::make_shared<FakeRunner>();
    XdgOpener opener(runner);
    EXPECT_FALSE(opener.open_path("").has_value());
    EXPECT_FALSE(opener.open_path(std::string("/a\0b", 4)).has_value());
    EXPECT_FALSE(opener.open_url("").has_value());
    EXPECT_FALSE(opener.open_url("--version").has_value());
    EXPECT_TRUE(runner->launched.empty());

    ASSERT_TRUE(opener.open_url("https://example.com/a?b=c").has_value());
    EXPECT_EQ(runner->launched.back(), (Argv{"xdg-open", "https://example.com/a?b=c"}));
}

TEST(Opener, LaunchFailureIsReturned) {
    auto runner = std::make_shared<FakeRunner>();
    runner->launch_error = IoError::from_errno(ENOENT);
    XdgOpener opener(runner);
    auto opened = opener.open_path("/tmp/x");
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().kind(), IoKind::NotFound);
}

// Revealing asks the file manager over D-Bus to select the item; where nothing answers there, the folder
// that holds the item opens. The item's path reaches the bus as a file address, every byte that could end
// the quoted string encoded.
TEST(Opener, RevealSelectsTheItemInTheFileManagerOrOpensItsFolder) {
    const auto show_items = [](const std::string& address) {
        return Argv{"gdbus",
                    "call",
                    "--session",
                    "--dest",
                    "org.freedesktop.FileManager1",
                    "--object-path",
                    "/org/freedesktop/FileManager1",
                    "--method",
                    "org.freedesktop.FileManager1.ShowItems",
                    "['" + address + "']",
                    "''"};
    };
    const std::string address = "file:///home/u/a%20b%27%5D%2C%22c%C3%A9.txt";
    const std::string path = "/home/u/a b'],\"c\xC3\xA9.txt";

    auto runner = std::make_shared<FakeRunner>();
    XdgOpener opener(runner);
    ASSERT_TRUE(opener.reveal_path(path).has_value());
    EXPECT_EQ(runner->launched, (std::vector<Argv>{show_items(address)}));

    runner->launched.clear();
    runner->failing = {"gdbus"};
    ASSERT_TRUE(opener.reveal_path(path).has_value());
    EXPECT_EQ(runner->launched, (std::vector<Argv>{show_items(address), Argv{"xdg-open", "/home/u"}}));

    runner->launched.clear();
    runner->failing = {"gdbus", "xdg-open"};
    auto refused = opener.reveal_path(path);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind(), IoKind::Other);
    EXPECT_EQ(runner->launched.size(), 2u);

    runner->launched.clear();
    EXPECT_FALSE(opener.reveal_path(std::string("/a\0b", 4)).has_value());
    EXPECT_TRUE(runner->launched.empty());
}

TEST(Opener, RecordingOpenerRecordsAndFailsOnRequest) {
    RecordingOpener opener;
    ASSERT_TRUE(opener.open_path("/a").has_value());
    ASSERT_TRUE(opener.open_path("/b").has_value());
    opener.fail_with(IoError::from_errno(EACCES));
    EXPECT_FALSE(opener.open_url("https://x.test/").has_value());
    using A = RecordingOpener::Action;
    EXPECT_EQ(opener.calls(), (std::vector<RecordingOpener::Call>{
                                  {A::OpenPath, "/a"}, {A::OpenPath, "/b"}, {A::OpenUrl, "https://x.test/"}}));
}

TEST(ProcessRunner, StartsProgramsWithoutAShell) {
    SpawnProcessRunner runner;
    // The argument reaches the program verbatim: a shell would have run the substitution and named the
    // file otherwise.
    testing::TempDir dir;
    const std::filesystem::path made = dir.path() / "made $(echo other);'x'";
    ASSERT_TRUE(runner.launch({"touch", made.native()}, kOpenerWait).has_value());
    for (int i = 0; i < 1000 && !std::filesystem::exists(made); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(made));

    auto missing = runner.launch({"vantarel-no-such-program"}, kOpenerWait);
    ASSERT_FALSE(missing.has_value());
    // A PATH entry this user may not search turns "not found" into "permission denied".
    EXPECT_TRUE(missing.error().kind() == IoKind::NotFound || missing.error().kind() == IoKind::PermissionDenied)
        << missing.error().debug();
    EXPECT_FALSE(runner.launch({}, kOpenerWait).has_value());
}

// The program's own answer decides: xdg-open ends with a non-zero status when nothing could open the
// item, and only a program still busy after the wait is taken at its word.
TEST(ProcessRunner, AnswersWithTheProgramsExitWithinTheWait) {
    SpawnProcessRunner runner;
    const std::chrono::milliseconds wait(60000);
    EXPECT_TRUE(runner.launch({"sh", "-c", "exit 0"}, wait).has_value());

    auto refused = runner.launch({"sh", "-c", "exit 3"}, wait);
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().debug().find("sh exited with status 3"), std::string::npos) << refused.error().debug();

    auto killed = runner.launch({"sh", "-c", "kill -9 $$"}, wait);
    ASSERT_FALSE(killed.has_value());
    EXPECT_NE(killed.error().debug().find("signal 9"), std::string::npos) << killed.error().debug();

    // Still running when the wait ends: it took the item, and is reaped in the background.
    EXPECT_TRUE(runner.launch({"sh", "-c", "sleep 1; exit 3"}, std::chrono::milliseconds(1)).has_value());
}

}  // namespace
}  // namespace vantarel::platform
