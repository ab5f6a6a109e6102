// A real drag and drop under a virtual display: another program offers a URI list, XTest moves the
// pointer with the button held from its window onto the web view, and the window's drop target hands
// the local paths with the drop point to the application.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell/gtk/gtk_drops.hpp"
#include "support/state_wait.hpp"
#include "support/virtual_display.hpp"

// Xlib last: its macros (None, Bool, Status) would otherwise clash with the test framework.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vantarel::shell::gtk {
namespace {

using testing::ChildProcess;
using testing::VirtualDisplay;

namespace fs = std::filesystem;

void spin_for(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < until) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds limit = testing::kStateWait) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        spin_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct Drop {
    std::vector<fs::path> paths;
    double x = 0, y = 0;
};

class GtkDropsUnderX : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(VirtualDisplay::xvfb_binary().has_value()) << "Xvfb is not installed (scripts/setup installs it)";
        const VirtualDisplay* display = testing::process_display();
        ASSERT_NE(display, nullptr) << "Xvfb did not start";
        ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
        ::setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
        ::setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 1);
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
        pointer_ = XOpenDisplay(display->display().c_str());
        ASSERT_NE(pointer_, nullptr);
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(pointer_, &event_base, &error_base, &major, &minor));

        // No window manager: the window stands where it is put, and the view fills it.
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window_), 800, 600);
        gtk_window_move(GTK_WINDOW(window_), 0, 0);
        view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        // Connected before the drop target's own handler, which may end the signal's emission.
        g_signal_connect(view_, "drag-motion", G_CALLBACK(&GtkDropsUnderX::record_motion), this);
        NativeDropHandlers handlers;
        handlers.deliver = [this](std::vector<fs::path> paths, double x, double y) {
            drops_.push_back(Drop{std::move(paths), x, y});
        };
        ASSERT_TRUE(install_drop_target(view_, std::move(handlers)));
        gtk_widget_show_all(window_);
        ASSERT_TRUE(spin_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(view_)); }));
        spin_for(std::chrono::milliseconds(200));

        folder_ = fs::temp_directory_path() / ("vantarel-xdnd-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_ / "Photos");
        std::ofstream(folder_ / "notes.txt") << "notes";
        std::ofstream(folder_ / "plan b.md") << "plan";
    }
    void TearDown() override {
        if (window_ != nullptr) gtk_widget_destroy(window_);
        spin_for(std::chrono::milliseconds(50));
        if (pointer_ != nullptr) XCloseDisplay(pointer_);
        fs::remove_all(folder_);
    }

    static std::string uri_of(const fs::path& path) {
        gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        std::string text = uri != nullptr ? uri : "";
        g_free(uri);
        return text;
    }

    // The source program's window at (1000, 100), then press, travel and release at (tx, ty) on the view.
    // Answers whether the view was told the pointer's rest and the source program saw its drag end.
    bool drag_to(const std::vector<std::string>& uris, int tx, int ty) {
        const fs::path ready = folder_ / ("ready-" + std::to_string(++drags_));
        std::vector<std::string> args{VANTAREL_DRAG_SOURCE_FIXTURE, "1000", "100", ready.string()};
        args.insert(args.end(), uris.begin(), uris.end());
        ChildProcess source;
        if (!source.start(args)) return false;
        if (!spin_until([&] { return fs::exists(ready); })) return false;
        last_motion_.reset();
        spin_for(std::chrono::milliseconds(200));
        move_pointer(1100, 200);
        XTestFakeButtonEvent(pointer_, 1, True, CurrentTime);
        XFlush(pointer_);
        spin_for(std::chrono::milliseconds(60));
        // In small steps, as a hand moves: past the drag threshold, then across to the view.
        constexpr int kSteps = 30;
        for (int step = 1; step <= kSteps; ++step) {
            move_pointer(1100 + (tx - 1100) * step / kSteps, 200 + (ty - 200) * step / kSteps);
            spin_for(std::chrono::milliseconds(25));
        }
        // The source answers each position only after the view's status for the one before; on a busy
        // machine it trails the pointer, and the drop lands where it last told the view. The button is
        // let go once the view has been told the pointer's rest, within the state budget.
        if (!spin_until([&] { return last_motion_ == std::pair{tx, ty}; })) return false;
        spin_for(std::chrono::milliseconds(100));
        XTestFakeButtonEvent(pointer_, 1, False, CurrentTime);
        XFlush(pointer_);
        const bool ended = spin_until([&] { return source.ended(); });
        spin_for(std::chrono::milliseconds(200));
        return ended;
    }
    static gboolean record_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer self) {
        static_cast<GtkDropsUnderX*>(self)->last_motion_ = std::pair{static_cast<int>(x), static_cast<int>(y)};
        return FALSE;
    }
    void move_pointer(int x, int y) {
        XTestFakeMotionEvent(pointer_, DefaultScreen(pointer_), x, y, CurrentTime);
        XFlush(pointer_);
    }

    Display* pointer_ = nullptr;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    fs::path folder_;
    std::vector<Drop> drops_;
    std::optional<std::pair<int, int>> last_motion_;
    int drags_ = 0;
};

TEST_F(GtkDropsUnderX, LocalFilesArriveInOrderAtTheirCssPointAndAWebLinkDeliversNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> uris;
        std::optional<std::vector<fs::path>> delivered;
        int x, y;
        double zoom = 1.0;
    };
    const std::vector<Case> cases{
        {"folder", {uri_of(folder_ / "Photos")}, std::vector<fs::path>{folder_ / "Photos"}, 400, 300},
        {"text file", {uri_of(folder_ / "notes.txt")}, std::vector<fs::path>{folder_ / "notes.txt"}, 120, 480},
        {"web link", {"https://example.com/page"}, std::nullopt, 400, 300},
        {"two files",
         {uri_of(folder_ / "notes.txt"), uri_of(folder_ / "plan b.md")},
         std::vector<fs::path>{folder_ / "notes.txt", folder_ / "plan b.md"},
         640,
         90},
        // Widget pixels are CSS pixels at zoom 1: a page at 200 % halves the point.
        {"zoomed page", {uri_of(folder_ / "notes.txt")}, std::vector<fs::path>{folder_ / "notes.txt"}, 500, 400, 2.0},
    };
    for (const Case& c : cases) {
        drops_.clear();
        webkit_web_view_set_zoom_level(view_, c.zoom);
        ASSERT_TRUE(drag_to(c.uris, c.x, c.y)) << c.name << ": the drag did not reach its point or did not end";
        if (!c.delivered) {
            EXPECT_TRUE(drops_.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(drops_.size(), 1u) << c.name;
        EXPECT_EQ(drops_[0].paths, *c.delivered) << c.name;
        // The view fills the window at the screen's corner.
        EXPECT_NEAR(drops_[0].x, c.x / c.zoom, 1.0) << c.name;
        EXPECT_NEAR(drops_[0].y, c.y / c.zoom, 1.0) << c.name;
    }
}

}  // namespace
}  // namespace vantarel::shell::gtk
