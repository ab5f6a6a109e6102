// Portal sessions over a window system held in memory: which window is docked, what each command does
// in each state, and what the drains give back.
#include <gtest/gtest.h>

#include <algorithm>

#include "native/portal/portal_registry.hpp"
#include "support/fake_window_system.hpp"

namespace vantarel::native::portal {
namespace {

using testing::FakeProgramStarter;
using testing::FakeWindowSystem;

constexpr PortalScreenRect kDock{100, 80, 960, 540};
constexpr platform::WindowId kMain = 1;

class PortalRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        windows->add(window_of(1, kMain, {0, 0, 1280, 800}));
        // By default a started program opens one window, 10 × its process id, at 40,30 800 × 600.
        starter->on_start = [this](std::uint32_t pid) { windows->add(window_of(pid, pid * 10, {40, 30, 800, 600})); };
    }
    static FakeWindowSystem::Window window_of(std::uint32_t pid, platform::WindowId id, platform::ScreenRect rect) {
        FakeWindowSystem::Window w;
        w.id = id;
        w.process_id = pid;
        w.rect = rect;
        return w;
    }
    std::string open(std::string poster = "poster-1", std::string world = "world-1") {
        auto opened = portals.open(ProgramPortalTarget{poster, world, "/usr/bin/program"}, kDock, kMain);
        EXPECT_TRUE(opened && opened->session_id);
        return opened && opened->session_id ? *opened->session_id : std::string();
    }
    bool logged(const std::string& entry) {
        auto log = windows->log();
        return std::find(log.begin(), log.end(), entry) != log.end();
    }

    std::shared_ptr<FakeWindowSystem> windows = std::make_shared<FakeWindowSystem>();
    std::shared_ptr<FakeProgramStarter> starter = std::make_shared<FakeProgramStarter>();
    ProgramWindowPortals portals{std::make_shared<ProgramWindows>(
        windows, starter,
        ProgramWindowTiming{std::chrono::milliseconds(1), std::chrono::milliseconds(300), std::chrono::milliseconds(5),
                            std::chrono::milliseconds(0), std::chrono::milliseconds(20)})};
};

TEST_F(PortalRegistryTest, DocksTheLargestPlainWindowOfTheStartedProcessTheLastAmongEquals) {
    starter->on_start = [this](std::uint32_t pid) {
        windows->add(window_of(pid, 11, {0, 0, 150, 100}));  // a splash screen
        auto dialog = window_of(pid, 12, {0, 0, 1200, 900});
        dialog.owned = true;
        windows->add(dialog);
        auto utility = window_of(pid, 13, {0, 0, 1100, 900});
        utility.tool = true;
        windows->add(utility);
        auto hidden = window_of(pid, 14, {0, 0, 1000, 900});
        hidden.shown = false;
        windows->add(hidden);
        windows->add(window_of(pid, 15, {10, 10, 640, 480}));
        windows->add(window_of(pid, 16, {20, 20, 480, 640}));     // the same area, listed last
        windows->add(window_of(pid + 1, 17, {0, 0, 1400, 900}));  // another program's
    };
    const std::string id = open();
    EXPECT_TRUE(logged("show_at 100,80 960x540 16"));
    EXPECT_EQ(windows->window(16)->rect, (platform::ScreenRect{100, 80, 960, 540}));
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '4');  // a version-4 UUID
}

// A window manager maps a program's windows one at a time: the larger one, listed a search round after
// the first (the first listing is the one taken before the start), is docked.
TEST_F(PortalRegistryTest, AWindowMappedARoundAfterTheFirstIsWeighedBeforeDocking) {
    int listings = 0;
    std::uint32_t started = 0;
    starter->on_start = [&](std::uint32_t pid) {
        started = pid;
        windows->add(window_of(pid, 31, {0, 0, 400, 300}));
    };
    windows->on_list = [&](FakeWindowSystem& w) {
        if (++listings == 3) w.add(window_of(started, 32, {0, 0, 800, 600}));
    };
    open();
    EXPECT_TRUE(logged("show_at 100,80 960x540 32"));
    EXPECT_FALSE(logged("show_at 100,80 960x540 31"));
}

TEST_F(PortalRegistryTest, AMainWindowOpenedAfterItsSplashIsStillFound) {
    int listings = 0;
    starter->on_start = [this](std::uint32_t pid) { windows->add(window_of(pid, 21, {0, 0, 120, 90})); };
    windows->on_list = [&](FakeWindowSystem& w) {
        if (++listings == 5) w.add(window_of(5000, 22, {0, 0, 800, 600}));
    };
    open();
    EXPECT_TRUE(logged("show_at 100,80 960x540 22"));
}

TEST_F(PortalRegistryTest, EachCommandActsAsItsSessionStateSays) {
    const std::string id = open();
    const platform::WindowId program = 50000;
    windows->take_log();

    // Docked: redock moves; return to world captures, hides and gives the main window the keyboard.
    ASSERT_TRUE(portals.redock(id, PortalScreenRect{110, 90, 900, 500}));
    EXPECT_EQ(windows->window(program)->rect, (platform::ScreenRect{110, 90, 900, 500}));
    auto preview = portals.return_to_world(id);
    ASSERT_TRUE(preview);
    ASSERT_TRUE(*preview);
    EXPECT_TRUE(preview->value().starts_with("data:image/png;base64,"));
    EXPECT_FALSE(windows->window(program)->shown);
    EXPECT_FALSE(windows->window(program)->above);  // the capture's raise is undone
    EXPECT_EQ(windows->log().back(), "activate 1");

    // Paused: a second return answers no preview; redock leaves the hidden window alone.
    auto again = portals.return_to_world(id);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, std::nullopt);
    windows->take_log();
    ASSERT_TRUE(portals.redock(id, kDock));
    EXPECT_TRUE(windows->log().empty());
    EXPECT_FALSE(windows->window(program)->shown);

    // Resume shows it over the rectangle and brings it forward.
    ASSERT_TRUE(portals.resume(id, kDock));
    EXPECT_TRUE(windows->window(program)->shown);
    EXPECT_EQ(windows->log().back(), "activate 50000");
    ASSERT_TRUE(portals.redock(id, PortalScreenRect{0, 0, 800, 600}));
    EXPECT_EQ(windows->window(program)->rect, (platform::ScreenRect{0, 0, 800, 600}));

    // Detach: preview, the old placement back, the program forward, the session gone.
    auto detached = portals.detach(id);
    ASSERT_TRUE(detached);
    EXPECT_TRUE(detached->has_value());
    EXPECT_EQ(windows->window(program)->rect, (platform::ScreenRect{40, 30, 800, 600}));
    EXPECT_EQ(windows->log().back(), "activate 50000");
    EXPECT_EQ(portals.session_count(), 0u);
    EXPECT_EQ(portals.detach(id).error().kind(), ErrorKind::NativeAppPortalSessionExpired);
    EXPECT_EQ(portals.redock(id, kDock).error().kind(), ErrorKind::NativeAppPortalSessionExpired);
}

TEST_F(PortalRegistryTest, AProgramClosedByTheUserExpiresItsSessionUntilItIsRemoved) {
    const std::string id = open();
    windows->remove(50000);
    EXPECT_EQ(portals.redock(id, kDock).error().kind(), ErrorKind::NativeAppPortalSessionExpired);
    EXPECT_TRUE(portals.redock(id, kDock));  // nothing left to move
    EXPECT_EQ(portals.resume(id, kDock).error().kind(), ErrorKind::NativeAppPortalSessionExpired);
    EXPECT_EQ(portals.return_to_world(id).error().kind(), ErrorKind::NativeAppPortalSessionExpired);
    EXPECT_EQ(portals.session_count(), 1u);
    portals.abandon(id);
    EXPECT_EQ(portals.session_count(), 0u);
    portals.abandon("never-issued");
}

TEST_F(PortalRegistryTest, CloseProgramAsksTheWindowToCloseButNeverAReusedHandle) {
    std::string id = open();
    auto closed = portals.close_program(id);
    ASSERT_TRUE(closed);
    EXPECT_TRUE(closed->has_value());
    EXPECT_TRUE(logged("close 50000"));
    EXPECT_EQ(windows->log().back(), "activate 1");

    id = open();                                             // process 5001, window 50010
    windows->add(window_of(9999, 50010, {0, 0, 800, 600}));  // the id now names another program's window
    windows->take_log();
    EXPECT_EQ(portals.close_program(id).error().kind(), ErrorKind::NativeAppPortalControlFailed);
    EXPECT_FALSE(logged("close 50010"));
    EXPECT_EQ(portals.session_count(), 0u);

    id = open();  // a window without the close request
    auto w = *windows->window(50020);
    w.closable = false;
    windows->add(w);
    EXPECT_EQ(portals.close_program(id).error().kind(), ErrorKind::NativeAppPortalControlFailed);
    EXPECT_EQ(windows->log().back(), "activate 1");
}

TEST_F(PortalRegistryTest, DetachOfAGoneWindowSucceedsWithoutPreview) {
    const std::string id = open();
    windows->remove(50000);
    auto detached = portals.detach(id);
    ASSERT_TRUE(detached);
    EXPECT_EQ(*detached, std::nullopt);
}

TEST_F(PortalRegistryTest, OpeningAnotherPortalGivesTheFirstWindowBackFirst) {
    const std::string first = open("poster-1");
    const std::string second = open("poster-2");
    EXPECT_NE(first, second);
    EXPECT_EQ(portals.session_count(), 1u);
    EXPECT_EQ(windows->window(50000)->rect, (platform::ScreenRect{40, 30, 800, 600}));
    EXPECT_EQ(portals.redock(first, kDock).error().kind(), ErrorKind::NativeAppPortalSessionExpired);
    EXPECT_TRUE(portals.redock(second, kDock));
}

TEST_F(PortalRegistryTest, DrainsReleaseOnlyTheirSessions) {
    std::string id = open("poster-1", "world-1");
    portals.close_world_sessions("world-2");
    portals.close_poster_sessions("poster-2");
    EXPECT_EQ(portals.session_count(), 1u);
    ASSERT_TRUE(portals.return_to_world(id));
    portals.close_world_sessions("world-1");
    EXPECT_EQ(portals.session_count(), 0u);
    // The hidden window is shown again at its old place.
    EXPECT_TRUE(windows->window(50000)->shown);
    EXPECT_EQ(windows->window(50000)->rect, (platform::ScreenRect{40, 30, 800, 600}));
    EXPECT_EQ(windows->log().back(), "activate 50000");

    open("poster-3");
    portals.close_poster_sessions("poster-3");
    EXPECT_EQ(portals.session_count(), 0u);
    open("poster-4");
    portals.close_all_sessions();
    EXPECT_EQ(portals.session_count(), 0u);
}

TEST_F(PortalRegistryTest, TheExecutableMatchTakesOnlyOneWindowThatAppearedAfterTheStart) {
    const std::filesystem::path program = "/usr/bin/program";
    // The user's own window of the same program, open before the start.
    windows->add(window_of(700, 70, {0, 0, 900, 700}));
    windows->set_executable(700, program);
    // The launcher exits; a running instance opens a new window for it.
    starter->on_start = [&](std::uint32_t) {
        windows->add(window_of(700, 71, {0, 0, 640, 480}));
        windows->add(window_of(800, 80, {0, 0, 1000, 800}));  // another program
        windows->set_executable(800, "/usr/bin/other");
    };
    auto opened = portals.open(ProgramPortalTarget{"p", "w", program}, kDock, kMain);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(logged("show_at 100,80 960x540 71"));
    EXPECT_EQ(windows->window(70)->rect, (platform::ScreenRect{0, 0, 900, 700}));

    // Only the old window: nothing is docked, and the old window is never touched.
    portals.close_all_sessions();
    windows->take_log();
    starter->on_start = nullptr;
    auto none = portals.open(ProgramPortalTarget{"p", "w", program}, kDock, kMain);
    EXPECT_EQ(none.error().kind(), ErrorKind::NativeAppPortalControlFailed);
    EXPECT_FALSE(logged("show_at 100,80 960x540 70"));

    // Two new windows of the same program: which one is meant cannot be told.
    starter->on_start = [&](std::uint32_t) {
        windows->add(window_of(700, 72, {0, 0, 640, 480}));
        windows->add(window_of(700, 73, {0, 0, 640, 480}));
    };
    auto ambiguous = portals.open(ProgramPortalTarget{"p", "w", program}, kDock, kMain);
    EXPECT_EQ(ambiguous.error().kind(), ErrorKind::NativeAppPortalControlFailed);
    EXPECT_EQ(portals.session_count(), 0u);
}

TEST_F(PortalRegistryTest, StartFailuresAndUnusableWindowsLeaveNoSession) {
    starter->failure = platform::ProgramStartFailure::NotStartable;
    auto not_startable = portals.open(ProgramPortalTarget{"p", "w", "/doc.txt"}, kDock, kMain);
    ASSERT_TRUE(not_startable);
    EXPECT_EQ(not_startable->session_id, std::nullopt);
    starter->failure = platform::ProgramStartFailure::Failed;
    EXPECT_EQ(portals.open(ProgramPortalTarget{"p", "w", "/x"}, kDock, kMain).error().kind(),
              ErrorKind::NativeAppPortalStartFailed);
    starter->failure.reset();

    starter->on_start = [this](std::uint32_t pid) {
        auto w = window_of(pid, pid * 10, {40, 30, 800, 600});
        w.answers = false;
        windows->add(w);
    };
    EXPECT_EQ(portals.open(ProgramPortalTarget{"p", "w", "/x"}, kDock, kMain).error().kind(),
              ErrorKind::NativeAppPortalControlFailed);
    starter->on_start = [this](std::uint32_t pid) { windows->add(window_of(pid, pid * 10, {40, 30, 800, 600})); };
    windows->fail_moves = true;
    EXPECT_EQ(portals.open(ProgramPortalTarget{"p", "w", "/x"}, kDock, kMain).error().kind(),
              ErrorKind::NativeAppPortalControlFailed);
    EXPECT_EQ(windows->log().back(), "restore 40,30 800x600 50010");  // put back where it was
    EXPECT_EQ(portals.open(ProgramPortalTarget{"p", "w", "/x"}, PortalScreenRect{0, 0, 319, 240}, kMain).error().kind(),
              ErrorKind::InvalidNativeAppPortalBounds);
    EXPECT_EQ(portals.session_count(), 0u);
}

TEST_F(PortalRegistryTest, AProgramThatDoesNotAnswerStaysDockedWhenAskedToHide) {
    const std::string id = open();
    auto w = *windows->window(50000);
    w.answers = false;
    windows->add(w);
    EXPECT_EQ(portals.return_to_world(id).error().kind(), ErrorKind::NativeAppPortalControlFailed);
    EXPECT_TRUE(windows->window(50000)->shown);
    ASSERT_TRUE(portals.redock(id, PortalScreenRect{0, 0, 800, 600}));  // not paused: still follows
    EXPECT_EQ(windows->window(50000)->rect, (platform::ScreenRect{0, 0, 800, 600}));
}

TEST_F(PortalRegistryTest, ABlackScreenCopyFallsBackToTheWindowsOwnContents) {
    const std::string id = open();
    windows->screen_shows_black = true;
    windows->take_log();
    auto preview = portals.return_to_world(id);
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->has_value());
    EXPECT_TRUE(logged("screen copy"));
    EXPECT_TRUE(logged("contents copy"));

    ASSERT_TRUE(portals.resume(id, kDock));
    auto w = *windows->window(50000);
    w.image = platform::CapturedImage{800, 600, std::vector<std::uint8_t>(800 * 600 * 4, 0)};
    for (std::size_t i = 3; i < w.image.rgba.size(); i += 4) w.image.rgba[i] = 255;
    windows->add(w);
    auto black = portals.return_to_world(id);
    ASSERT_TRUE(black);
    EXPECT_EQ(*black, std::nullopt);
    EXPECT_FALSE(windows->window(50000)->shown);  // hidden all the same
}

TEST(PortalRegistryWithoutWindows, RefusesToOpenBeforeStartingAnything) {
    ProgramWindowPortals portals(nullptr);
    EXPECT_FALSE(portals.available());
    EXPECT_EQ(portals.open(ProgramPortalTarget{"p", "w", "/usr/bin/xterm"}, kDock, kMain).error().kind(),
              ErrorKind::NativeAppPortalUnavailable);
    EXPECT_EQ(portals.redock("x", kDock).error().kind(), ErrorKind::NativeAppPortalSessionExpired);
    EXPECT_EQ(portals.detach("x").error().kind(), ErrorKind::NativeAppPortalSessionExpired);
    portals.close_all_sessions();
}

}  // namespace
}  // namespace vantarel::native::portal
