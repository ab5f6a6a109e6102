// The window system over an Xlib connection of its own (never the toolkit's), through the window
// manager's EWMH requests where one runs and plain Xlib requests where none does.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/Xcomposite.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/window_system.hpp"

namespace vantarel::platform {
namespace {

// Xlib reports failed requests through one process-wide handler. Ours records the errors of our own
// connections and hands every other connection's errors to the handler that was there before.
std::mutex handler_mutex;
std::map<Display*, int>* our_errors = nullptr;
XErrorHandler previous_handler = nullptr;

int record_error(Display* display, XErrorEvent* event) {
    {
        std::lock_guard lock(handler_mutex);
        if (our_errors != nullptr) {
            if (auto it = our_errors->find(display); it != our_errors->end()) {
                if (it->second == 0) it->second = event->error_code;
                return 0;
            }
        }
    }
    return previous_handler != nullptr ? previous_handler(display, event) : 0;
}

void adopt_connection(Display* display) {
    std::lock_guard lock(handler_mutex);
    if (our_errors == nullptr) {
        our_errors = new std::map<Display*, int>();
        previous_handler = XSetErrorHandler(&record_error);
    }
    (*our_errors)[display] = 0;
}

void release_connection(Display* display) {
    std::lock_guard lock(handler_mutex);
    if (our_errors != nullptr) our_errors->erase(display);
}

// Waits for the server's answers to what was sent, then answers whether any of it failed.
bool sync_failed(Display* display) {
    XSync(display, False);
    std::lock_guard lock(handler_mutex);
    auto it = our_errors->find(display);
    const bool failed = it->second != 0;
    it->second = 0;
    return failed;
}

constexpr long kSourcePager = 2;  // requests come from a pager-like tool, so the manager obeys them
constexpr int kStateRemove = 0;
constexpr int kStateAdd = 1;

class X11WindowSystem final : public WindowSystem {
public:
    explicit X11WindowSystem(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
        adopt_connection(display_);
        int event_base = 0, error_base = 0;
        composite_ = XCompositeQueryExtension(display_, &event_base, &error_base) != 0;
        res_ = XResQueryExtension(display_, &event_base, &error_base) != 0;
        (void)sync_failed(display_);
    }
    ~X11WindowSystem() override {
        release_connection(display_);
        XCloseDisplay(display_);
    }

    std::vector<TopLevelWindow> top_level_windows() override {
        std::lock_guard lock(mutex_);
        std::vector<TopLevelWindow> windows;
        for (Window window : client_list()) {
            TopLevelWindow entry;
            entry.id = window;
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display_, window, &attributes)) continue;
            entry.visible = attributes.map_state == IsViewable;
            Window owner = None;
            entry.owned = XGetTransientForHint(display_, window, &owner) != 0 && owner != None;
            entry.tool = attributes.override_redirect || is_special_type(window);
            entry.process_id = process_of(window);
            entry.rect = rect_of(window, attributes);
            windows.push_back(entry);
        }
        (void)sync_failed(display_);
        return windows;
    }

    bool belongs_to_process(WindowId window, std::uint32_t process_id) override {
        std::lock_guard lock(mutex_);
        XWindowAttributes attributes;
        const bool exists = XGetWindowAttributes(display_, window, &attributes) != 0;
        const bool ours = exists && process_id != 0 && process_of(window) == process_id;
        (void)sync_failed(display_);
        return ours;
    }

    std::optional<std::filesystem::path> process_executable(std::uint32_t process_id) override {
        std::error_code error;
        auto path = std::filesystem::read_symlink("/proc/" + std::to_string(process_id) + "/exe", error);
        if (error || path.empty()) return std::nullopt;
        return path;
    }

    bool responds(WindowId window, std::chrono::milliseconds timeout) override {
        std::lock_guard lock(mutex_);
        if (!offers_protocol(window, atom("_NET_WM_PING"))) {
            XWindowAttributes attributes;
            const bool exists = XGetWindowAttributes(display_, window, &attributes) != 0;
            return !sync_failed(display_) && exists;
        }
        const long stamp = static_cast<long>(++ping_serial_ & 0x7fffffff);
        XEvent ping{};
        ping.xclient.type = ClientMessage;
        ping.xclient.window = window;
        ping.xclient.message_type = atom("WM_PROTOCOLS");
        ping.xclient.format = 32;
        ping.xclient.data.l[0] = static_cast<long>(atom("_NET_WM_PING"));
        ping.xclient.data.l[1] = stamp;
        ping.xclient.data.l[2] = static_cast<long>(window);
        // The answer arrives as a client message on the root, read without redirecting it; the events
        // are selected only while one is awaited, so nothing piles up in between.
        XSelectInput(display_, root_, SubstructureNotifyMask);
        XSendEvent(display_, window, False, NoEventMask, &ping);
        struct Deselect {
            Display* display;
            Window root;
            ~Deselect() {
                XSelectInput(display, root, NoEventMask);
                XSync(display, True);
            }
        } deselect{display_, root_};
        if (sync_failed(display_)) return false;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == ClientMessage && event.xclient.message_type == atom("WM_PROTOCOLS") &&
                    static_cast<Atom>(event.xclient.data.l[0]) == atom("_NET_WM_PING") &&
                    event.xclient.data.l[1] == stamp && static_cast<Window>(event.xclient.data.l[2]) == window) {
                    return true;
                }
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd fd{ConnectionNumber(display_), POLLIN, 0};
            (void)::poll(&fd, 1, static_cast<int>(left.count()));
        }
    }

    std::optional<WindowPlacement> placement(WindowId window) override {
        std::lock_guard lock(mutex_);
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes) || sync_failed(display_)) return std::nullopt;
        auto rect = rect_of(window, attributes);
        if (!rect) return std::nullopt;
        return WindowPlacement{*rect, attributes.map_state != IsUnmapped};
    }

    bool restore_placement(WindowId window, const WindowPlacement& placement) override {
        std::lock_guard lock(mutex_);
        if (placement.shown) XMapWindow(display_, window);
        move_resize(window, placement.rect);
        if (!placement.shown) XWithdrawWindow(display_, window, DefaultScreen(display_));
        return !sync_failed(display_);
    }

    bool show_at(WindowId window, const ScreenRect& rect) override {
        std::lock_guard lock(mutex_);
        set_state(window, kStateRemove, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
        set_state(window, kStateRemove, "_NET_WM_STATE_FULLSCREEN", nullptr);
        XMapRaised(display_, window);
        move_resize(window, rect);
        XRaiseWindow(display_, window);
        return !sync_failed(display_);
    }

    bool show(WindowId window) override {
        std::lock_guard lock(mutex_);
        XMapWindow(display_, window);
        return !sync_failed(display_);
    }

    bool hide(WindowId window) override {
        std::lock_guard lock(mutex_);
        XWithdrawWindow(display_, window, DefaultScreen(display_));
        return !sync_failed(display_);
    }

    bool activate(WindowId window) override {
        std::lock_guard lock(mutex_);
        if (manager_supports("_NET_ACTIVE_WINDOW")) {
            send_to_root(window, atom("_NET_ACTIVE_WINDOW"), kSourcePager, CurrentTime, 0);
        } else {
            XRaiseWindow(display_, window);
            XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        }
        return !sync_failed(display_);
    }

    bool is_kept_above(WindowId window) override {
        std::lock_guard lock(mutex_);
        const Atom above = atom("_NET_WM_STATE_ABOVE");
        auto states = atoms_of(window, atom("_NET_WM_STATE"));
        (void)sync_failed(display_);
        return std::find(states.begin(), states.end(), above) != states.end();
    }

    bool set_kept_above(WindowId window, bool above) override {
        std::lock_guard lock(mutex_);
        if (above) XMapRaised(display_, window);
        set_state(window, above ? kStateAdd : kStateRemove, "_NET_WM_STATE_ABOVE", nullptr);
        return !sync_failed(display_);
    }

    std::optional<WindowId> top_level_at(std::int32_t x, std::int32_t y) override {
        std::lock_guard lock(mutex_);
        Window child = None;
        int local_x = 0, local_y = 0;
        if (!XTranslateCoordinates(display_, root_, root_, x, y, &local_x, &local_y, &child) || child == None) {
            (void)sync_failed(display_);
            return std::nullopt;
        }
        // A window manager's frame holds the client window somewhere inside it.
        const std::vector<Window> clients = client_list();
        Window found = find_client(child, clients, 3);
        (void)sync_failed(display_);
        return found != None ? found : child;
    }

    std::optional<ScreenRect> frame_rect(WindowId window) override {
        std::lock_guard lock(mutex_);
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes) || sync_failed(display_)) return std::nullopt;
        return rect_of(window, attributes);
    }

    std::optional<CapturedImage> capture_screen(const ScreenRect& rect) override {
        std::lock_guard lock(mutex_);
        if (rect.width <= 0 || rect.height <= 0) return std::nullopt;
        const int screen_width = DisplayWidth(display_, DefaultScreen(display_));
        const int screen_height = DisplayHeight(display_, DefaultScreen(display_));
        const long left = std::max<long>(rect.x, 0), top = std::max<long>(rect.y, 0);
        const long right = std::min<long>(static_cast<long>(rect.x) + rect.width, screen_width);
        const long bottom = std::min<long>(static_cast<long>(rect.y) + rect.height, screen_height);
        CapturedImage image{static_cast<std::uint32_t>(rect.width), static_cast<std::uint32_t>(rect.height), {}};
        image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
        for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
        if (right <= left || bottom <= top) return image;
        XImage* part =
            XGetImage(display_, root_, static_cast<int>(left), static_cast<int>(top),
                      static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
        if (part == nullptr || sync_failed(display_)) {
            if (part != nullptr) XDestroyImage(part);
            return std::nullopt;
        }
        copy_pixels(part, image, static_cast<std::uint32_t>(left - rect.x), static_cast<std::uint32_t>(top - rect.y));
        XDestroyImage(part);
        return image;
    }

    std::optional<CapturedImage> capture_window_contents(WindowId window) override {
        std::lock_guard lock(mutex_);
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes) || sync_failed(display_)) return std::nullopt;
        if (attributes.width <= 0 || attributes.height <= 0 || attributes.map_state != IsViewable) return std::nullopt;
        XImage* pixels = nullptr;
        if (composite_) {
            // Redirecting keeps the window's whole contents in a pixmap of its own, whatever covers it.
            XCompositeRedirectWindow(display_, window, CompositeRedirectAutomatic);
            Pixmap pixmap = XCompositeNameWindowPixmap(display_, window);
            if (!sync_failed(display_)) {
                pixels = XGetImage(display_, pixmap, 0, 0, static_cast<unsigned>(attributes.width),
                                   static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
            }
            XFreePixmap(display_, pixmap);
            XCompositeUnredirectWindow(display_, window, CompositeRedirectAutomatic);
        } else {
            pixels = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                               static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        }
        const bool failed = sync_failed(display_);
        if (pixels == nullptr || failed) {
            if (pixels != nullptr) XDestroyImage(pixels);
            return std::nullopt;
        }
        CapturedImage image{
            static_cast<std::uint32_t>(attributes.width), static_cast<std::uint32_t>(attributes.height), {}};
        image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
        copy_pixels(pixels, image, 0, 0);
        XDestroyImage(pixels);
        return image;
    }

    bool request_close(WindowId window) override {
        std::lock_guard lock(mutex_);
        if (!offers_protocol(window, atom("WM_DELETE_WINDOW"))) return false;
        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = window;
        close.xclient.message_type = atom("WM_PROTOCOLS");
        close.xclient.format = 32;
        close.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
        close.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &close);
        return !sync_failed(display_);
    }

private:
    Atom atom(const char* name) {
        auto it = atoms_.find(name);
        if (it != atoms_.end()) return it->second;
        Atom value = XInternAtom(display_, name, False);
        atoms_.emplace(name, value);
        return value;
    }

    std::vector<unsigned long> property_values(Window window, Atom property, Atom type) {
        std::vector<unsigned long> values;
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, window, property, 0, 1 << 16, False, type, &actual, &format, &count, &after,
                               &data) == Success &&
            data != nullptr) {
            if (format == 32) {
                const auto* longs = reinterpret_cast<const unsigned long*>(data);
                values.assign(longs, longs + count);
            }
            XFree(data);
        }
        return values;
    }

    std::vector<Atom> atoms_of(Window window, Atom property) {
        auto values = property_values(window, property, XA_ATOM);
        return std::vector<Atom>(values.begin(), values.end());
    }

    // The managed windows in the manager's order; without a manager, the root's children bottom to top.
    std::vector<Window> client_list() {
        auto listed = property_values(root_, atom("_NET_CLIENT_LIST"), XA_WINDOW);
        if (!listed.empty()) return std::vector<Window>(listed.begin(), listed.end());
        Window root_return = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        std::vector<Window> windows;
        if (XQueryTree(display_, root_, &root_return, &parent, &children, &count) && children != nullptr) {
            windows.assign(children, children + count);
            XFree(children);
        }
        return windows;
    }

    Window find_client(Window window, const std::vector<Window>& clients, int depth) {
        if (std::find(clients.begin(), clients.end(), window) != clients.end()) return window;
        if (depth == 0) return None;
        Window root_return = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        Window found = None;
        if (XQueryTree(display_, window, &root_return, &parent, &children, &count) && children != nullptr) {
            for (unsigned i = 0; i < count && found == None; ++i) found = find_client(children[i], clients, depth - 1);
            XFree(children);
        }
        return found;
    }

    bool manager_supports(const char* name) {
        auto supported = atoms_of(root_, atom("_NET_SUPPORTED"));
        return std::find(supported.begin(), supported.end(), atom(name)) != supported.end();
    }

    bool offers_protocol(Window window, Atom protocol) {
        Atom* protocols = nullptr;
        int count = 0;
        bool offered = false;
        if (XGetWMProtocols(display_, window, &protocols, &count) && protocols != nullptr) {
            offered = std::find(protocols, protocols + count, protocol) != protocols + count;
            XFree(protocols);
        }
        (void)sync_failed(display_);
        return offered;
    }

    // A window whose declared type is anything but a normal window (a utility, splash, menu, dock...).
    bool is_special_type(Window window) {
        auto types = atoms_of(window, atom("_NET_WM_WINDOW_TYPE"));
        return !types.empty() && types.front() != atom("_NET_WM_WINDOW_TYPE_NORMAL");
    }

    std::uint32_t process_of(Window window) {
        if (res_) {
            XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
            long count = 0;
            XResClientIdValue* values = nullptr;
            std::uint32_t pid = 0;
            if (XResQueryClientIds(display_, 1, &spec, &count, &values) == Success) {
                for (long i = 0; i < count && pid == 0; ++i) {
                    const pid_t value = XResGetClientPid(&values[i]);
                    if (value > 0) pid = static_cast<std::uint32_t>(value);
                }
                XResClientIdsDestroy(count, values);
            }
            if (pid != 0) return pid;
        }
        auto declared = property_values(window, atom("_NET_WM_PID"), XA_CARDINAL);
        return declared.empty() ? 0 : static_cast<std::uint32_t>(declared.front());
    }

    std::optional<ScreenRect> rect_of(Window window, const XWindowAttributes& attributes) {
        int x = 0, y = 0;
        Window child = None;
        if (!XTranslateCoordinates(display_, window, root_, 0, 0, &x, &y, &child)) return std::nullopt;
        // Moves place the window's outer corner, outside its border.
        return ScreenRect{x - attributes.border_width, y - attributes.border_width, attributes.width,
                          attributes.height};
    }

    void send_to_root(Window window, Atom type, long l0, long l1, long l2, long l3 = 0, long l4 = 0) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = l0;
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }

    void set_state(Window window, int action, const char* first, const char* second) {
        if (!manager_supports("_NET_WM_STATE")) return;
        send_to_root(window, atom("_NET_WM_STATE"), action, static_cast<long>(atom(first)),
                     second != nullptr ? static_cast<long>(atom(second)) : 0, kSourcePager);
    }

    // The client area goes exactly to the rectangle; a manager keeps its frame around it.
    void move_resize(Window window, const ScreenRect& rect) {
        if (manager_supports("_NET_MOVERESIZE_WINDOW")) {
            constexpr long kStaticGravity = 10;
            const long flags = kStaticGravity | (1L << 8) | (1L << 9) | (1L << 10) | (1L << 11) | (kSourcePager << 12);
            send_to_root(window, atom("_NET_MOVERESIZE_WINDOW"), flags, rect.x, rect.y, rect.width, rect.height);
        } else {
            XMoveResizeWindow(display_, window, rect.x, rect.y, static_cast<unsigned>(rect.width),
                              static_cast<unsigned>(rect.height));
        }
    }

    static int channel_shift(unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        return shift;
    }

    // Writes the X image into `image` at (left, top), as opaque RGBA.
    static void copy_pixels(XImage* source, CapturedImage& image, std::uint32_t left, std::uint32_t top) {
        const bool direct = source->bits_per_pixel == 32 && source->red_mask == 0xff0000 &&
                            source->green_mask == 0xff00 && source->blue_mask == 0xff && source->byte_order == LSBFirst;
        const int red_shift = channel_shift(source->red_mask), green_shift = channel_shift(source->green_mask),
                  blue_shift = channel_shift(source->blue_mask);
        for (int row = 0; row < source->height; ++row) {
            std::uint8_t* out = image.rgba.data() + ((static_cast<std::size_t>(top) + row) * image.width + left) * 4;
            if (direct) {
                const auto* in = reinterpret_cast<const std::uint8_t*>(source->data) +
                                 static_cast<std::size_t>(row) * source->bytes_per_line;
                for (int column = 0; column < source->width; ++column, in += 4, out += 4) {
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                    out[3] = 255;
                }
                continue;
            }
            for (int column = 0; column < source->width; ++column, out += 4) {
                const unsigned long pixel = XGetPixel(source, column, row);
                out[0] = static_cast<std::uint8_t>((pixel & source->red_mask) >> red_shift);
                out[1] = static_cast<std::uint8_t>((pixel & source->green_mask) >> green_shift);
                out[2] = static_cast<std::uint8_t>((pixel & source->blue_mask) >> blue_shift);
                out[3] = 255;
            }
        }
    }

    std::mutex mutex_;
    Display* display_;
    Window root_;
    bool composite_ = false;
    bool res_ = false;
    unsigned long ping_serial_ = 0;
    std::map<std::string, Atom> atoms_;
};

}  // namespace

std::shared_ptr<WindowSystem> connect_x11_window_system(const std::string& display) {
    Display* connection = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (connection == nullptr) return nullptr;
    return std::make_shared<X11WindowSystem>(connection);
}

}  // namespace vantarel::platform
