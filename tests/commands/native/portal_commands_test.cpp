// Program-window portals through the dispatcher: a program poster on a wall, the real session registry
// over an in-memory window system, and the records the interface receives.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "commands/posters/wall_poster_test_support.hpp"
#include "native/portal/portal_registry.hpp"
#include "support/fake_window_system.hpp"
#include "support/recording_opener.hpp"

namespace vantarel::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kControlFailed =
    R"({"code":"permission_denied","message":"The window system did not allow Vantarel to control this program window safely. The program remains a normal separate window.","retryable":false})";
constexpr std::string_view kUnavailable =
    R"({"code":"unsupported","message":"The Native App Portal is available only in the desktop window on an X11 display.","retryable":false})";
constexpr std::string_view kStartFailed =
    R"({"code":"io","message":"Vantarel could not start this program.","retryable":true})";
constexpr std::string_view kExpired =
    R"({"code":"not_found","message":"This temporary Native App Portal session has ended.","retryable":false})";
constexpr std::string_view kBadBounds =
    R"({"code":"validation","message":"The Native App Portal does not have a usable docking area.","retryable":false})";
constexpr std::string_view kUnreadable =
    R"({"code":"unsupported","message":"The local Vantarel data cannot be read safely.","retryable":false})";
constexpr std::string_view kBlocked =
    R"({"code":"permission_denied","message":"Local Vantarel data and native actions are unavailable while an internet world is active.","retryable":false})";

class PortalCommandTest : public WallPosterTest {
protected:
    // Builds one poster for each way an open can go, each on a wall segment of its own: a program
    // that starts, one for another platform, one behind a link, one whose file is missing, one
    // with no target, and a poster that is no program.
    PortalCommandTest() {
        states.app->opener = opener;
        states.native_app_portals = portals;
        // The page gives bounds relative to the window, so docking has to add this origin. Page
        // position 10, 20 becomes screen position 60, 60.
        host.fake_window.origin = {50, 40};
        host.fake_window.size = {1280, 800};
        // Plays the part of the program: starting it makes a window appear that belongs to its
        // process. The window id is ten times the process id, so the window 50000 that the tests
        // look up belongs to process 5000.
        starter->on_start = [this](std::uint32_t pid) {
            FakeWindowSystem::Window w;
            w.id = pid * 10;
            w.process_id = pid;
            // The place the program chose for itself. Tests check that the window returns to it
            // when a session ends.
            w.rect = {300, 200, 800, 600};
            windows->add(w);
        };
        // Resolves links in the temporary path itself, so that `link` is the one link a poster can
        // run into.
        root = fs::canonical(dir.path());
        program = root / "tool";
        std::ofstream(program) << "#!/bin/sh\n";
        // The owner's permissions include execution, so the script counts as something that can be
        // started.
        fs::permissions(program, fs::perms::owner_all);
        fs::create_symlink(program, root / "link");
        add_program("prog", "w0", "linux", program);
        add_program("peer", "w1", "windows", program);
        add_program("linked", "w2", "linux", root / "link");
        add_program("gone", "w3", "linux", root / "missing");
        add_poster("unset", "program", "w4");
        add_poster("shown", "display", "w5");
    }
    // The extra columns and values are pieces of SQL that each start with a comma and must match
    // in number. All texts are spliced in unescaped, so none may hold a single quote. The face row
    // repeats the poster's segment and side.
    void add_poster(const std::string& id, const std::string& kind, const std::string& segment,
                    const std::string& columns = "", const std::string& values = "") {
        exec("INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at" + columns +
             ") VALUES ('" + id + "', '" + segment + "', 'positive', '" + kind + "', 'Poster', 1, 1" + values + ")");
        exec("INSERT INTO wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal) VALUES ('normal', '" +
             id + "', '" + segment + "', 'positive', 0)");
    }
    // The path is stored as a blob because a Linux path is a string of bytes and need not be valid
    // text.
    void add_program(const std::string& id, const std::string& segment, const std::string& platform,
                     const fs::path& path) {
        add_poster(id, "program", segment, ", target_platform, target_native",
                   ", '" + platform + "', CAST('" + path.native() + "' AS BLOB)");
    }
    // The width can be changed on its own, so a test can make the bounds unusable while the rest
    // stays good.
    static std::string open_args(const std::string& poster, int width = 640) {
        return R"({"posterId":")" + poster + R"(","bounds":{"x":10,"y":20,"width":)" + std::to_string(width) +
               R"(,"height":360}})";
    }
    // The id goes in without added quotes, because the answer of the open command is already a
    // quoted JSON string. A plain id would give broken JSON here.
    static std::string session(const std::string& id) { return R"({"sessionId":)" + id + "}"; }

    std::shared_ptr<FakeWindowSystem> windows = std::make_shared<FakeWindowSystem>();
    std::shared_ptr<FakeProgramStarter> starter = std::make_shared<FakeProgramStarter>();
    // Members are initialised in the order they are declared, so the window system and the starter
    // must stay above this one, which is built from them. The five times are at most 200
    // milliseconds, which keeps a test that waits for a window short.
    std::shared_ptr<native::portal::ProgramWindowPortals> portals =
        std::make_shared<native::portal::ProgramWindowPortals>(std::make_shared<native::portal::ProgramWindows>(
            windows, starter,
            native::portal::ProgramWindowTiming{std::chrono::milliseconds(1), std::chrono::milliseconds(200),
                                                std::chrono::milliseconds(5), std::chrono::milliseconds(0),
                                                std::chrono::milliseconds(20)}));
    std::shared_ptr<platform::RecordingOpener> opener = std::make_shared<platform::RecordingOpener>();
    fs::path root;
    fs::path program;
};

TEST_F(PortalCommandTest, OpenDocksOverTheBoundsAndTheSessionCommandsFollow) {
    const std::string id = answer("native_app_portal_open", open_args("prog"));
    ASSERT_EQ(id.size(), 38u) << id;  // a quoted UUID
    EXPECT_EQ(starter->started, (std::vector<fs::path>{program}));
    // The window's origin 50, 40 plus the bounds' 10, 20 gives 60, 60, and the size is taken as it
    // is.
    EXPECT_EQ(windows->window(50000)->rect, (platform::ScreenRect{60, 60, 640, 360}));

    EXPECT_EQ(answer("native_app_portal_redock",
                     R"({"sessionId":)" + id + R"(,"bounds":{"x":0,"y":0,"width":800,"height":600}})"),
              "null");
    EXPECT_EQ(windows->window(50000)->rect, (platform::ScreenRect{50, 40, 800, 600}));
    const std::string hidden = answer("native_app_portal_return_to_world", session(id));
    EXPECT_TRUE(hidden.starts_with(R"({"previewDataUrl":"data:image/png;base64,)")) << hidden.substr(0, 80);
    // The window is already put away, so there is nothing new to picture. The second call succeeds
    // with null and does not end the session, as the resume below shows.
    EXPECT_EQ(answer("native_app_portal_return_to_world", session(id)), R"({"previewDataUrl":null})");
    EXPECT_EQ(answer("native_app_portal_resume",
                     R"({"sessionId":)" + id + R"(,"bounds":{"x":0,"y":0,"width":800,"height":600}})"),
              "null");
    EXPECT_TRUE(answer("native_app_portal_detach", session(id)).starts_with(R"({"previewDataUrl":"data:image/png)"));
    // Detaching gives the window back the rectangle it had before docking, not the last docked
    // one.
    EXPECT_EQ(windows->window(50000)->rect, (platform::ScreenRect{300, 200, 800, 600}));
    // Detaching ended the session, so its id is refused from now on.
    EXPECT_EQ(refusal("native_app_portal_detach", session(id)), kExpired);

    // The same poster can be opened again once its session is over, and it gets a session of its
    // own.
    const std::string second = answer("native_app_portal_open", open_args("prog"));
    EXPECT_TRUE(answer("native_app_portal_close_program", session(second)).starts_with(R"({"previewDataUrl":)"));
    EXPECT_EQ(windows->log().back(), "activate 4194305");  // the main window gets the keyboard back
    EXPECT_EQ(refusal("native_app_portal_close_program", session(second)), kExpired);
    // Unlike detach and close, abandoning a session that does not exist is no failure.
    EXPECT_EQ(answer("native_app_portal_abandon", R"({"sessionId":"never-issued"})"), "null");
}

TEST_F(PortalCommandTest, PostersAndBoundsThatCannotBeDockedAreRefusedBeforeAnythingStarts) {
    EXPECT_EQ(refusal("native_app_portal_open", open_args("shown")), kInvalidPoster);
    EXPECT_EQ(refusal("native_app_portal_open", open_args("nowhere")), kPosterNotFound);
    // A target for another platform and a target that was never set get the same refusal.
    EXPECT_EQ(refusal("native_app_portal_open", open_args("peer")), kUnreadable);
    EXPECT_EQ(refusal("native_app_portal_open", open_args("unset")), kUnreadable);
    // The link leads to the very program that starts for "prog", so it is the link itself that is
    // refused.
    EXPECT_EQ(refusal("native_app_portal_open", open_args("linked")), kInvalidPoster);
    // This has the text of a failed start, but the starter was not asked: its list is still empty
    // at the end of the test.
    EXPECT_EQ(refusal("native_app_portal_open", open_args("gone")), kStartFailed);
    // The poster is the one that opens elsewhere with a width of 640, so the narrow bounds are the
    // reason for this refusal.
    EXPECT_EQ(refusal("native_app_portal_open", open_args("prog", 319)), kBadBounds);
    EXPECT_TRUE(starter->started.empty());
}

TEST_F(PortalCommandTest, AFileThatDoesNotStartByItselfOpensOnTheDesktopAndNoSessionRemains) {
    starter->failure = platform::ProgramStartFailure::NotStartable;
    // The desktop has opened the file, but there is no window to dock, so the command is still
    // refused.
    EXPECT_EQ(refusal("native_app_portal_open", open_args("prog")), kControlFailed);
    using A = platform::RecordingOpener::Action;
    EXPECT_EQ(opener->calls(), (std::vector<platform::RecordingOpener::Call>{{A::OpenPath, program.native()}}));
    // Now the desktop cannot open the file either, and the answer changes from a window that
    // cannot be controlled to a program that could not start.
    opener->fail_with(IoError::from_errno(ENOENT));
    EXPECT_EQ(refusal("native_app_portal_open", open_args("prog")), kStartFailed);
    EXPECT_EQ(portals->session_count(), 0u);
}

TEST_F(PortalCommandTest, AWindowThatCannotSayWhereItIsCannotHaveAProgramDocked) {
    host.fake_window.failures["origin"] = "not shown";
    EXPECT_EQ(refusal("native_app_portal_open", open_args("prog")), kControlFailed);
    // Clears the first failure, so that the second refusal is due to the missing window id alone.
    host.fake_window.failures.clear();
    host.fake_window.failures["native id"] = "not on X11";
    EXPECT_EQ(refusal("native_app_portal_open", open_args("prog")), kControlFailed);
    // The window's position and id are both asked for before the program starts, so a refusal
    // leaves no stray program behind.
    EXPECT_TRUE(starter->started.empty());
}

// A host without a window of its own (the loopback host) and a program without a window system (no X
// display) have no portal: every portal command says so, and nothing starts.
TEST_F(PortalCommandTest, WithoutAWindowOrADisplayThePortalIsNotAvailable) {
    // No session "s1" was ever opened. The expected answer is still "not available" and not "has
    // ended", so availability is checked before the session is looked up.
    const std::string docked = R"({"sessionId":"s1","bounds":{"x":0,"y":0,"width":800,"height":600}})";
    const auto expect_unavailable = [&](std::string_view where) {
        EXPECT_EQ(refusal("native_app_portal_open", open_args("prog")), kUnavailable) << where;
        EXPECT_EQ(refusal("native_app_portal_redock", docked), kUnavailable) << where;
        EXPECT_EQ(refusal("native_app_portal_resume", docked), kUnavailable) << where;
    };
    const auto with_display = states.native_app_portals;
    // The registry exists but has no program windows to work with, which stands for a missing X
    // display.
    states.native_app_portals = std::make_shared<native::portal::ProgramWindowPortals>(nullptr);
    expect_unavailable("no display");
    // A poster that is not a program is still refused as such.
    EXPECT_EQ(refusal("native_app_portal_open", open_args("shown")), kInvalidPoster);

    // Puts the display back, so that the missing window is the one reason left for the refusals
    // below.
    states.native_app_portals = with_display;
    host.remove_window();
    expect_unavailable("no window");
    EXPECT_TRUE(starter->started.empty());
    EXPECT_TRUE(opener->calls().empty());
}

TEST_F(PortalCommandTest, BesideAnInternetWorldTheGuardedCommandsAreRefusedFirst) {
    // Opened before the internet world appears, because the same command is blocked afterwards.
    const std::string id = answer("native_app_portal_open", open_args("prog"));
    show_internet_world();
    EXPECT_EQ(refusal("native_app_portal_open", open_args("prog")), kBlocked);
    for (const char* command :
         {"native_app_portal_return_to_world", "native_app_portal_detach", "native_app_portal_close_program"}) {
        EXPECT_EQ(refusal(command, session(id)), kBlocked) << command;
    }
    // The refused commands changed nothing: the session is still there, and the one program
    // started is the one from before.
    EXPECT_EQ(portals->session_count(), 1u);
    EXPECT_EQ(starter->started.size(), 1u);
}

TEST_F(PortalCommandTest, ASessionBelongsToTheWorldOfItsPostersWall) {
    answer("native_app_portal_open", open_args("prog"));
    // Closing another world's sessions leaves this one alone. The poster's wall belongs to
    // "plain", and closing that world ends the session and puts the program's window back where it
    // was.
    portals->close_world_sessions("elsewhere");
    EXPECT_EQ(portals->session_count(), 1u);
    portals->close_world_sessions("plain");
    EXPECT_EQ(portals->session_count(), 0u);
    EXPECT_EQ(windows->window(50000)->rect, (platform::ScreenRect{300, 200, 800, 600}));
}

}  // namespace
}  // namespace vantarel::testing
