#include "native/portal/x11_observer.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <vector>

namespace vantarel::native::portal {

namespace {
Display* as_display(void* display) { return static_cast<Display*>(display); }
}  // namespace

// Windows come and go while the test looks: a failed request on this connection means "gone", never
// the end of the test program. Installed once, before the window system under test installs its own
// handler, which hands other connections' errors to this one.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

Observer::Observer() : display_(XOpenDisplay(nullptr)) {
    static const bool installed = [] {
        XSetErrorHandler(&ignore_errors);
        return true;
    }();
    (void)installed;
}
Observer::~Observer() {
    if (display_ != nullptr) XCloseDisplay(as_display(display_));
}

class ObserverImpl {
public:
    explicit ObserverImpl(Display* display) : display_(display) {}
    // The window of that name among the managed windows (or the root's children without a manager).
    std::optional<Window> named(const std::string& name) {
        for (Window window : top_levels()) {
            char* title = nullptr;
            bool match = XFetchName(display_, window, &title) && title != nullptr && name == title;
            if (title != nullptr) XFree(title);
            if (match) return window;
        }
        return std::nullopt;
    }
    std::optional<Window> of_class(const std::string& name, std::optional<XWindow> except) {
        for (Window window : top_levels()) {
            if (except && window == *except) continue;
            XClassHint hint{};
            bool match = false;
            if (XGetClassHint(display_, window, &hint)) {
                match = hint.res_class != nullptr && name == hint.res_class;
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
            if (match) return window;
        }
        return std::nullopt;
    }
    // Where the window's client area is on the screen and whether it is shown.
    std::optional<std::pair<platform::ScreenRect, bool>> state(Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes)) return std::nullopt;
        int x = 0, y = 0;
        Window child = None;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        return std::make_pair(platform::ScreenRect{x - attributes.border_width, y - attributes.border_width,
                                                   attributes.width, attributes.height},
                              attributes.map_state == IsViewable);
    }
    bool exists(Window window) {
        XWindowAttributes attributes;
        const bool found = XGetWindowAttributes(display_, window, &attributes) != 0;
        XSync(display_, False);
        return found;
    }
    bool manager_running() {
        Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data);
        if (data != nullptr) XFree(data);
        return count == 1;
    }

    // A manager announces itself before it takes in new windows, and a window mapped in between stays
    // unmanaged and unshown for good. A probe window that gets framed and shown (one probe after
    // another until one does) shows that the manager is at work; it is taken away again before the test.
    bool manager_takes_windows() {
        const Window root = DefaultRootWindow(display_);
        for (int attempt = 0; attempt < 25; ++attempt) {
            const Window probe = XCreateSimpleWindow(display_, root, 0, 0, 16, 16, 0, 0, 0);
            XStoreName(display_, probe, "vantarel-manager-probe");
            XMapWindow(display_, probe);
            XSync(display_, False);
            bool taken = false;
            for (int i = 0; i < 20 && !(taken = framed_and_shown(probe)); ++i) usleep(10'000);
            XDestroyWindow(display_, probe);
            XSync(display_, False);
            if (!taken) continue;
            for (int i = 0; i < 500 && listed(probe); ++i) usleep(10'000);
            return !listed(probe);
        }
        return false;
    }
    bool framed_and_shown(Window window) {
        Window found_root = None, parent = None;
        Window* children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(display_, window, &found_root, &parent, &children, &n)) return false;
        if (children != nullptr) XFree(children);
        XWindowAttributes attributes;
        return parent != DefaultRootWindow(display_) && XGetWindowAttributes(display_, window, &attributes) &&
               attributes.map_state == IsViewable;
    }
    bool listed(Window window) {
        for (Window each : top_levels()) {
            if (each == window) return true;
        }
        return false;
    }

    std::vector<Window> top_levels() {
        std::vector<Window> windows;
        Atom list = XInternAtom(display_, "_NET_CLIENT_LIST", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, DefaultRootWindow(display_), list, 0, 4096, False, XA_WINDOW, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr && count > 0) {
            auto* ids = reinterpret_cast<unsigned long*>(data);
            windows.assign(ids, ids + count);
        }
        if (data != nullptr) XFree(data);
        if (!windows.empty()) return windows;
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned n = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &n) && children != nullptr) {
            windows.assign(children, children + n);
            XFree(children);
        }
        return windows;
    }
    Display* display_;
};

std::optional<XWindow> Observer::named(const std::string& name) {
    return ObserverImpl(as_display(display_)).named(name);
}
std::optional<XWindow> Observer::of_class(const std::string& name, std::optional<XWindow> except) {
    return ObserverImpl(as_display(display_)).of_class(name, except);
}
std::optional<std::pair<platform::ScreenRect, bool>> Observer::state(XWindow window) {
    return ObserverImpl(as_display(display_)).state(window);
}
bool Observer::exists(XWindow window) { return ObserverImpl(as_display(display_)).exists(window); }
bool Observer::manager_running() { return ObserverImpl(as_display(display_)).manager_running(); }
bool Observer::manager_takes_windows() { return ObserverImpl(as_display(display_)).manager_takes_windows(); }

}  // namespace vantarel::native::portal
