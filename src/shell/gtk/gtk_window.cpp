#include "shell/gtk/gtk_window.hpp"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <webkit2/webkit2.h>

#include <functional>

#include <future>
#include <string>

namespace vantarel::shell::gtk {

namespace {

bool on_x11(GdkWindow* window) { return window != nullptr && GDK_IS_X11_WINDOW(window); }

// How long a grab waits for the click that asked for it to end: 50 tries 10 ms apart.
constexpr int kGrabRetries = 50;
constexpr gulong kGrabRetryMicroseconds = 10'000;

std::string grab_failure_text(int status) {
    switch (status) {
    case AlreadyGrabbed: return "The cursor is grabbed by another program.";
    case GrabNotViewable: return "The window is not visible, so the cursor cannot be confined to it.";
    case GrabFrozen: return "The cursor is frozen by another grab.";
    default: return "The cursor could not be confined to the window (X11 status " + std::to_string(status) + ").";
    }
}

// Runs `work` on the thread that runs the main loop and answers its value; directly when the caller is
// that thread.
template <class T>
T on_main_thread(std::function<T()> work) {
    if (g_main_context_is_owner(g_main_context_default())) return work();
    struct Job {
        std::function<T()> work;
        std::promise<T> done;
    } job{std::move(work), {}};
    std::future<T> answer = job.done.get_future();
    g_idle_add(
        [](gpointer data) -> gboolean {
            auto* j = static_cast<Job*>(data);
            j->done.set_value(j->work());
            return G_SOURCE_REMOVE;
        },
        &job);
    return answer.get();
}

}  // namespace

GtkHostWindow::~GtkHostWindow() {
    if (blank_ != nullptr) g_object_unref(blank_);
}

Expected<void, std::string> GtkHostWindow::ready() const {
    if (window_ == nullptr || client_ == nullptr) return Unexpected(std::string("The window is closed."));
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    if (gdk_window == nullptr) return Unexpected(std::string("The window is not shown."));
    if (!on_x11(gdk_window)) return Unexpected(std::string("Native mouse look needs an X11 display."));
    return {};
}

GdkCursor* GtkHostWindow::blank_cursor() {
    if (blank_ == nullptr) {
        blank_ = gdk_cursor_new_for_display(gtk_widget_get_display(GTK_WIDGET(window_)), GDK_BLANK_CURSOR);
    }
    return blank_;
}

Expected<dispatch::HostWindow::Size, std::string> GtkHostWindow::client_size() {
    return on_main_thread<Expected<Size, std::string>>([this]() -> Expected<Size, std::string> {
        if (window_ == nullptr || client_ == nullptr) return Unexpected(std::string("The window is closed."));
        int scale = gtk_widget_get_scale_factor(client_);
        int width = gtk_widget_get_allocated_width(client_);
        int height = gtk_widget_get_allocated_height(client_);
        return Size{static_cast<std::uint32_t>(width > 0 ? width * scale : 0),
                    static_cast<std::uint32_t>(height > 0 ? height * scale : 0)};
    });
}

Expected<dispatch::HostWindow::Point, std::string> GtkHostWindow::client_origin() {
    return on_main_thread<Expected<Point, std::string>>([this]() -> Expected<Point, std::string> {
        if (window_ == nullptr || client_ == nullptr) return Unexpected(std::string("The window is closed."));
        GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
        if (gdk_window == nullptr) return Unexpected(std::string("The window is not shown."));
        int x = 0, y = 0, dx = 0, dy = 0;
        gdk_window_get_origin(gdk_window, &x, &y);
        if (!gtk_widget_translate_coordinates(client_, GTK_WIDGET(window_), 0, 0, &dx, &dy)) {
            return Unexpected(std::string("The web view is not placed in the window."));
        }
        const int scale = gtk_widget_get_scale_factor(client_);
        return Point{(x + dx) * scale, (y + dy) * scale};
    });
}

Expected<double, std::string> GtkHostWindow::scale_factor() {
    return on_main_thread<Expected<double, std::string>>([this]() -> Expected<double, std::string> {
        if (window_ == nullptr || client_ == nullptr) return Unexpected(std::string("The window is closed."));
        double zoom = WEBKIT_IS_WEB_VIEW(client_) ? webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(client_)) : 1.0;
        return static_cast<double>(gtk_widget_get_scale_factor(client_)) * zoom;
    });
}

Expected<std::uint64_t, std::string> GtkHostWindow::native_id() {
    return on_main_thread<Expected<std::uint64_t, std::string>>([this]() -> Expected<std::uint64_t, std::string> {
        if (auto ok = ready(); !ok) return Unexpected(std::move(ok).error());
        return static_cast<std::uint64_t>(GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window_))));
    });
}

Expected<void, std::string> GtkHostWindow::set_cursor_grab(bool on) {
    if (auto ok = ready(); !ok) {
        // Releasing a grab that cannot exist any more is not a failure.
        if (!on && !grabbed_) return {};
        return ok;
    }
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
    if (!on) {
        XUngrabPointer(display, CurrentTime);
        XFlush(display);
        grabbed_ = false;
        return {};
    }
    // GDK's own grabs cannot confine the pointer, so the grab is taken on the X server directly; with
    // owner events on, the web view keeps receiving its pointer events as before.
    Window xid = GDK_WINDOW_XID(gdk_window);
    Cursor cursor = hidden_ ? gdk_x11_cursor_get_xcursor(blank_cursor()) : None;
    const auto grab = [&] {
        return XGrabPointer(display, xid, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                            GrabModeAsync, xid, cursor, CurrentTime);
    };
    int status = grab();
    // The press that asked for the look holds the server's implicit grab (an input-extension grab of this
    // very window, which a core grab cannot take over) until its button comes up: try again for as long
    // as a click lasts.
    for (int tries = 0; status == AlreadyGrabbed && tries < kGrabRetries; ++tries) {
        g_usleep(kGrabRetryMicroseconds);
        status = grab();
    }
    XFlush(display);
    if (status != GrabSuccess) return Unexpected(grab_failure_text(status));
    grabbed_ = true;
    return {};
}

Expected<void, std::string> GtkHostWindow::set_cursor_visible(bool visible) {
    if (window_ == nullptr || client_ == nullptr) return Unexpected(std::string("The window is closed."));
    GdkWindow* client_window = gtk_widget_get_window(client_);
    if (client_window == nullptr) return Unexpected(std::string("The window is not shown."));
    gdk_window_set_cursor(client_window, visible ? nullptr : blank_cursor());
    hidden_ = !visible;
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    if (grabbed_ && on_x11(gdk_window)) {
        // An active grab shows its own cursor over every window; give it the new one.
        Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
        XChangeActivePointerGrab(display, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                 hidden_ ? gdk_x11_cursor_get_xcursor(blank_cursor()) : None, CurrentTime);
        XFlush(display);
    }
    return {};
}

Expected<void, std::string> GtkHostWindow::set_cursor_position(std::int32_t x, std::int32_t y) {
    if (auto ok = ready(); !ok) return ok;
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    // The client area's offset inside the window, in physical pixels (X11 coordinates are physical).
    int dx = 0, dy = 0;
    gtk_widget_translate_coordinates(client_, GTK_WIDGET(window_), 0, 0, &dx, &dy);
    int scale = gtk_widget_get_scale_factor(client_);
    Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
    XWarpPointer(display, None, GDK_WINDOW_XID(gdk_window), 0, 0, 0, 0, dx * scale + x, dy * scale + y);
    XFlush(display);
    return {};
}

bool GtkHostWindow::try_set_clipboard_text(const std::string& text) {
    struct Job {
        GtkHostWindow* self;
        const std::string* text;
        std::promise<bool> done;
    };
    auto set = [](Job& job) {
        if (job.self->window_ == nullptr) return false;
        GtkClipboard* clipboard = gtk_widget_get_clipboard(GTK_WIDGET(job.self->window_), GDK_SELECTION_CLIPBOARD);
        if (clipboard == nullptr) return false;
        gtk_clipboard_set_text(clipboard, job.text->c_str(), static_cast<gint>(job.text->size()));
        // Keeps the text available after the program ends, where a clipboard manager runs.
        gtk_clipboard_store(clipboard);
        return true;
    };
    Job job{this, &text, {}};
    if (g_main_context_is_owner(g_main_context_default())) return set(job);
    static bool (*run)(Job&) = +set;
    std::future<bool> answer = job.done.get_future();
    g_main_context_invoke(
        nullptr,
        [](gpointer data) -> gboolean {
            Job* j = static_cast<Job*>(data);
            j->done.set_value(run(*j));
            return G_SOURCE_REMOVE;
        },
        &job);
    return answer.get();
}

}  // namespace vantarel::shell::gtk
