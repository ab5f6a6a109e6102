#include <unistd.h>

#include <gtest/gtest.h>

#include "support/recording_opener.hpp"
#include "platform_test_support.hpp"

namespace vantarel::platform {
namespace {

using Argv = std::vector<std::string>;

// Records argument vectors instead of starting programs.
class FakeRunner final : public ProcessRunner {
public:
    Expected<void, IoError> launch(const Argv& argv) override {
        launched.push_back(argv);
        if (launch_error) return Unexpected(*launch_error);
        return {};
    }
    Expected<int, IoError> run(const Argv& argv) override {
        ran.push_back(argv);
        if (run_error) return Unexpected(*run_error);
        return run_status;
    }
    std::vector<Argv> launched;
    std::vector<Argv> ran;
    std::optional<IoError> launch_error;
    std::optional<IoError> run_error;
    int run_status = 0;
};

Argv show_items(const std::string& uri) {
    return {"gdbus",
            "call",
            "--session",
            "--timeout",
            "5",
            "--dest",
            "org.freedesktop.FileManager1",
            "--object-path",
            "/org/freedesktop/FileManager1",
            "--method",
            "org.freedesktop.FileManager1.ShowItems",
            "['" + uri + "']",
            "''"};
}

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
        EXPECT_TRUE(runner->ran.empty());
    }
}

TEST(Opener, BadPathsAndAddressesAreRefusedWithoutStartingAnything) {
    auto runner = std::make_shared<FakeRunner>();
    XdgOpener opener(runner);
    EXPECT_FALSE(opener.open_path("").has_value());
    EXPECT_FALSE(opener.open_path(std::string("/a\0b", 4)).has_value());
    EXPECT_FALSE(opener.reveal("").has_value());
    EXPECT_FALSE(opener.open_url("").has_value());
    EXPECT_FALSE(opener.open_url("--version").has_value());
    EXPECT_TRUE(runner->launched.empty());
    EXPECT_TRUE(runner->ran.empty());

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

EnvironmentLookup with_session_bus() {
    return testing::table_environment({{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"}});
}

TEST(Opener, RevealAsksTheFileManagerWithAnEncodedAddress) {
    auto runner = std::make_shared<FakeRunner>();
    XdgOpener opener(runner, with_session_bus());
    ASSERT_TRUE(opener.reveal("/home/u/it's a \"file\"', 'x.txt").has_value());
    ASSERT_EQ(runner->ran.size(), 1u);
    EXPECT_EQ(runner->ran[0], show_items("file:///home/u/it%27s%20a%20%22file%22%27%2C%20%27x.txt"));
    EXPECT_TRUE(runner->launched.empty());
}

TEST(Opener, RevealFallsBackToTheParentFolder) {
    struct Case {
        const char* name;
        int status;
        bool spawn_fails;
    } const cases[] = {{"file manager refuses", 1, false}, {"no gdbus", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto runner = std::make_shared<FakeRunner>();
        runner->run_status = c.status;
        if (c.spawn_fails) runner->run_error = IoError::from_errno(ENOENT);
        XdgOpener opener(runner, with_session_bus());
        ASSERT_TRUE(opener.reveal("/home/u/-notes/file.txt").has_value());
        EXPECT_EQ(runner->ran.size(), 1u);
        ASSERT_EQ(runner->launched.size(), 1u);
        EXPECT_EQ(runner->launched[0], (Argv{"xdg-open", "/home/u/-notes"}));
    }
}

TEST(Opener, RevealWithoutASessionBusOpensTheParentFolderDirectly) {
    testing::TempDir runtime;  // an XDG_RUNTIME_DIR without a bus socket
    for (auto env : {std::map<std::string, std::string>{},
                     {{"DBUS_SESSION_BUS_ADDRESS", ""}, {"XDG_RUNTIME_DIR", runtime.path().string()}}}) {
        auto runner = std::make_shared<FakeRunner>();
        XdgOpener opener(runner, testing::table_environment(env));
        ASSERT_TRUE(opener.reveal("/srv/share/item").has_value());
        EXPECT_TRUE(runner->ran.empty());
        ASSERT_EQ(runner->launched.size(), 1u);
        EXPECT_EQ(runner->launched[0], (Argv{"xdg-open", "/srv/share"}));
    }
}

TEST(Opener, FileUriEncodesEverythingOutsideTheSafeSet) {
    EXPECT_EQ(file_uri("/a-b_c.d~/Z9"), "file:///a-b_c.d~/Z9");
    EXPECT_EQ(file_uri("/\xC3\xA9 %[]"), "file:///%C3%A9%20%25%5B%5D");
}

TEST(Opener, RecordingOpenerRecordsAndFailsOnRequest) {
    RecordingOpener opener;
    ASSERT_TRUE(opener.open_path("/a").has_value());
    ASSERT_TRUE(opener.reveal("/b").has_value());
    opener.fail_with(IoError::from_errno(EACCES));
    EXPECT_FALSE(opener.open_url("https://x.test/").has_value());
    using A = RecordingOpener::Action;
    EXPECT_EQ(opener.calls(), (std::vector<RecordingOpener::Call>{
                                  {A::OpenPath, "/a"}, {A::Reveal, "/b"}, {A::OpenUrl, "https://x.test/"}}));
}

TEST(ProcessRunner, RunsWithoutAShellAndReportsStatus) {
    SpawnProcessRunner runner;
    // The argument reaches the program verbatim: a shell would have run the substitution.
    testing::TempDir dir;
    auto marker = dir.path() / "marker";
    auto status = runner.run({"test", "-e", "$(touch " + marker.native() + ")"});
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    EXPECT_FALSE(std::filesystem::exists(marker));

    auto ok = runner.run({"true"});
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(*ok, 0);

    auto missing = runner.run({"vantarel-no-such-program"});
    ASSERT_FALSE(missing.has_value());
    // A PATH entry this user may not search turns "not found" into "permission denied".
    EXPECT_TRUE(missing.error().kind() == IoKind::NotFound || missing.error().kind() == IoKind::PermissionDenied)
        << missing.error().debug();
    EXPECT_FALSE(runner.launch({}).has_value());
}

}  // namespace
}  // namespace vantarel::platform
