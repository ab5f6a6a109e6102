// Portals with real windows: an Xvfb of the test's own, with and without a window manager (openbox),
// xterm as the program, and a fixture client for the harder window shapes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "native/portal/portal_registry.hpp"
#include "native/portal/x11_observer.hpp"
#include "support/cannot_run.hpp"
#include "support/state_wait.hpp"
#include "support/virtual_display.hpp"

namespace vantarel::native::portal {
namespace {

using testing::ChildProcess;
using testing::VirtualDisplay;

constexpr PortalScreenRect kX11Dock{200, 150, 900, 600};

// Polls until the window state holds, up to the one state budget: beside other work a window manager
// takes seconds to frame and move a window (five seconds were too few in a two-core test run).
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = testing::kStateWait) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

class PortalX11Test : public ::testing::TestWithParam<bool> {
protected:
    // A server of its own for every test, so that no window of an earlier test is left to be found.
    void SetUp() override {
        auto binary = VirtualDisplay::xvfb_binary();
        if (!binary) CANNOT_RUN("Xvfb is not installed");
        ASSERT_TRUE(display_.start(*binary));
        if (GetParam()) {
            auto openbox = testing::find_program("openbox");
            ASSERT_TRUE(openbox) << "openbox is not installed";
            // Now and then a freshly started manager never frames a window; a new one is started then.
            bool ready = false;
            for (int attempt = 0; attempt < 3 && !ready; ++attempt) {
                if (attempt > 0) manager_.stop();
                ASSERT_TRUE(manager_.start({*openbox, "--sm-disable"}));
                ready = eventually([&] { return observer().manager_running(); }, std::chrono::seconds(5)) &&
                        observer().manager_takes_windows();
            }
            ASSERT_TRUE(ready) << "openbox did not take in a window after three starts";
        }
        (void)observer();  // first, so that its error handler is in place before the system's
        auto system = platform::connect_x11_window_system();
        ASSERT_TRUE(system);
        // The product's own timing: a loaded machine may take seconds to show a program's window.
        windows_ = std::make_shared<ProgramWindows>(system, std::make_shared<platform::SpawnProgramStarter>());
        portals_ = std::make_unique<ProgramWindowPortals>(windows_);
    }
    void TearDown() override {
        if (portals_) portals_->close_all_sessions();
        // Every connection closes before the server ends.
        portals_.reset();
        windows_.reset();
        observer_.reset();
        manager_.stop();
        display_.stop();
    }

    Observer& observer() {
        if (!observer_) observer_ = std::make_unique<Observer>();
        return *observer_;
    }
    Result<PortalOpening> open_fixture(const char* mode) {
        ::setenv("VANTAREL_FIXTURE_MODE", mode, 1);
        return portals_->open(ProgramPortalTarget{"poster", "world", VANTAREL_PORTAL_FIXTURE_CLIENT}, kX11Dock, 0);
    }
    // At the rectangle's corner and of its size; a window manager may round the size down to the
    // program's own size steps (xterm's character cells).
    bool docked(XWindow window, std::optional<std::string> session = std::nullopt) {
        return eventually([&] {
            // The interface redocks its session every 350 ms; so does this wait.
            if (session) (void)portals_->redock(*session, kX11Dock);
            auto s = observer().state(window);
            last_seen_ = s ? s->first : platform::ScreenRect{};
            // A manager may also keep a client's original border beside it, a pixel off the corner.
            const int corner = GetParam() ? 1 : 0;
            if (!s || !s->second || std::abs(s->first.x - kX11Dock.x) > corner ||
                std::abs(s->first.y - kX11Dock.y) > corner) {
                return false;
            }
            const int slack = GetParam() ? 24 : 0;
            return s->first.width <= kX11Dock.width && s->first.width >= kX11Dock.width - slack &&
                   s->first.height <= kX11Dock.height && s->first.height >= kX11Dock.height - slack;
        });
    }

    platform::ScreenRect last_seen_;
    VirtualDisplay display_;
    ChildProcess manager_;
    std::unique_ptr<Observer> observer_;
    std::shared_ptr<ProgramWindows> windows_;
    std::unique_ptr<ProgramWindowPortals> portals_;
};

TEST_P(PortalX11Test, DocksReturnsResumesDetachesAndClosesARealXterm) {
    auto xterm = testing::find_program("xterm");
    ASSERT_TRUE(xterm) << "xterm is not installed";
    // The program starts without arguments, so the target is a script that hands over to an xterm showing
    // a listing (exec keeps the launched process), so that the preview has content to show.
    const std::filesystem::path program =
        std::filesystem::temp_directory_path() / ("vantarel-portal-xterm-" + std::to_string(::getpid()));
    {
        std::ofstream script(program);
        script << "#!/bin/sh\nexec " << *xterm << " -e /bin/sh -c 'ls -l /usr/bin | head -60; exec sleep 600'\n";
    }
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    auto opened = portals_->open(ProgramPortalTarget{"poster", "world", program.string()}, kX11Dock, 0);
    ASSERT_TRUE(opened) << opened.error().log_text();
    ASSERT_TRUE(opened->session_id);
    const std::string id = *opened->session_id;
    std::optional<XWindow> window;
    ASSERT_TRUE(eventually([&] { return (window = observer().of_class("XTerm")).has_value(); }));
    ASSERT_TRUE(docked(*window, id)) << last_seen_.x << "," << last_seen_.y << " " << last_seen_.width << "x"
                                     << last_seen_.height;

    auto preview = portals_->return_to_world(id);
    ASSERT_TRUE(preview);
    ASSERT_TRUE(preview->has_value()) << "no usable image of the xterm";
    EXPECT_TRUE(preview->value().starts_with("data:image/png;base64,iVBORw0KGgo"));
    EXPECT_TRUE(eventually([&] { return !observer().state(*window)->second; }));

    ASSERT_TRUE(portals_->redock(id, kX11Dock));  // paused: stays hidden
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(observer().state(*window)->second);

    ASSERT_TRUE(portals_->resume(id, kX11Dock));
    ASSERT_TRUE(docked(*window, id));

    auto detached = portals_->detach(id);
    ASSERT_TRUE(detached);
    EXPECT_TRUE(detached->has_value());
    EXPECT_TRUE(eventually([&] {
        auto s = observer().state(*window);
        return s && s->second &&
               s->first != platform::ScreenRect{kX11Dock.x, kX11Dock.y, kX11Dock.width, kX11Dock.height};
    }));
    EXPECT_EQ(portals_->session_count(), 0u);

    // Docked again and closed: the xterm ends.
    auto again = portals_->open(ProgramPortalTarget{"poster", "world", program.string()}, kX11Dock, 0);
    ASSERT_TRUE(again && again->session_id);
    std::optional<XWindow> second;
    ASSERT_TRUE(eventually([&] {
        second = observer().of_class("XTerm", *window);
        return second.has_value();
    }));
    ASSERT_TRUE(docked(*second, *again->session_id));
    auto closed = portals_->close_program(*again->session_id);
    ASSERT_TRUE(closed);
    EXPECT_TRUE(eventually([&] { return !observer().exists(*second); }));
    // The detached one is still there, left alone.
    EXPECT_TRUE(observer().exists(*window));
}

TEST_P(PortalX11Test, ASplashScreenIsPassedOverForTheMainWindow) {
    auto opened = open_fixture("splash");
    ASSERT_TRUE(opened && opened->session_id);
    auto main = observer().named("main");
    ASSERT_TRUE(main);
    EXPECT_TRUE(docked(*main));
    ASSERT_TRUE(portals_->close_program(*opened->session_id));
}

TEST_P(PortalX11Test, NeitherAnOwnedDialogNorAUtilityWindowIsDocked) {
    for (const char* mode : {"dialog", "utility"}) {
        auto opened = open_fixture(mode);
        ASSERT_TRUE(opened && opened->session_id) << mode;
        auto main = observer().named("main");
        ASSERT_TRUE(main) << mode;
        EXPECT_TRUE(docked(*main)) << mode;
        ASSERT_TRUE(portals_->close_program(*opened->session_id)) << mode;
        EXPECT_TRUE(eventually([&] { return !observer().named("main"); })) << mode;
    }
}

TEST_P(PortalX11Test, OfTwoWindowsOfEqualAreaTheLastListedIsDocked) {
    auto opened = open_fixture("equal");
    ASSERT_TRUE(opened && opened->session_id);
    auto second = observer().named("second");
    auto first = observer().named("first");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(docked(*second));
    EXPECT_NE(observer().state(*first)->first,
              (platform::ScreenRect{kX11Dock.x, kX11Dock.y, kX11Dock.width, kX11Dock.height}));
    ASSERT_TRUE(portals_->close_program(*opened->session_id));
}

TEST_P(PortalX11Test, AProgramWithoutAWindowKeepsRunningAndNothingIsDocked) {
    auto opened = open_fixture("none");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind(), ErrorKind::NativeAppPortalControlFailed);
    EXPECT_EQ(portals_->session_count(), 0u);
}

TEST_P(PortalX11Test, AHandedOffWindowIsFoundButAnOlderOneOfTheSameProgramIsNever) {
    ::setenv("VANTAREL_FIXTURE_MODE", "plain", 1);
    ChildProcess earlier;
    ASSERT_TRUE(earlier.start({VANTAREL_PORTAL_FIXTURE_CLIENT}));
    std::optional<XWindow> older;
    ASSERT_TRUE(eventually([&] { return (older = observer().named("main")).has_value(); }));
    ASSERT_TRUE(eventually([&] {
        auto s = observer().state(*older);
        return s && s->second;
    }));
    const auto old_place = observer().state(*older)->first;

    auto nothing = open_fixture("handoff-none");
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.error().kind(), ErrorKind::NativeAppPortalControlFailed);
    EXPECT_EQ(observer().state(*older)->first, old_place);

    auto handed = open_fixture("handoff");
    ASSERT_TRUE(handed && handed->session_id);
    EXPECT_EQ(observer().state(*older)->first, old_place);
    ASSERT_TRUE(portals_->close_program(*handed->session_id));
    EXPECT_TRUE(observer().exists(*older));
}

INSTANTIATE_TEST_SUITE_P(WindowManager, PortalX11Test, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Openbox" : "Bare"; });

}  // namespace
}  // namespace vantarel::native::portal
