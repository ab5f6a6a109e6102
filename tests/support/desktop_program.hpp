#pragma once
// The real program in its desktop window, driven as a user drives it: an Xvfb of the test's own, the
// built `vantarel --test-hooks` on fresh data and Documents folders, key presses and pointer moves sent
// into the window through XTest, and screenshots of the window saved as PNG files below
// build/test-logs/desktop/. The page is read (never driven) through the program's page probe, which
// exists only in builds with test hooks (shell/gtk/page_probe.hpp).

#include <cairo.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "json/parse.hpp"
#include "support/state_wait.hpp"
#include "support/temp_dir.hpp"
#include "support/test_paths.hpp"
#include "support/virtual_display.hpp"
#include "support/xdnd_source.hpp"

// Xlib last: its macros (None, Bool, Status) would otherwise clash with other headers' names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "support/x_errors.hpp"

namespace vantarel::testing {

namespace desktop_detail {
using Clock = std::chrono::steady_clock;
}

// The program beside the test programs' folder: build/<preset>/src/vantarel.
inline std::filesystem::path built_program() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / "vantarel";
}

// Where the desktop tests keep their screenshots and the program's output.
inline std::filesystem::path desktop_artifacts() {
    const auto folder = test_paths::source_root() / "build" / "test-logs" / "desktop";
    std::filesystem::create_directories(folder);
    return folder;
}

// A top-level window of that title on the display, once one exists within the limit.
inline std::optional<Window> find_top_level_window(Display* display, const std::string& title,
                                                   std::chrono::milliseconds limit, Window other_than = 0) {
    const XErrorsPassedOver vanishing_windows;
    for (const auto deadline = desktop_detail::Clock::now() + limit;;) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        std::optional<Window> found;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
            for (unsigned int i = 0; i < count && !found; ++i) {
                char* name = nullptr;
                if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
                    if (title == name && children[i] != other_than) found = children[i];
                    XFree(name);
                }
            }
            if (children != nullptr) XFree(children);
        }
        if (found || desktop_detail::Clock::now() > deadline) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// A point in the page, in CSS pixels of the web view (the window's client area at zoom 1).
struct PagePoint {
    double x = 0, y = 0;
};

// A screenshot of the window: its pixels as 0xRRGGBB.
struct WindowShot {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // Pixels of the rectangle [x0, x1) × [y0, y1) for which `test(r, g, b)` holds.
    template <typename Test>
    std::size_t count(int x0, int y0, int x1, int y1, Test test) const {
        std::size_t n = 0;
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
                const std::uint32_t p = at(x, y);
                n += test(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)) ? 1 : 0;
            }
        return n;
    }
    // Pixels of the rectangle that differ from `other`, a screenshot of the same size.
    std::size_t differing(const WindowShot& other, int x0, int y0, int x1, int y1) const {
        std::size_t n = 0;
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x) n += at(x, y) != other.at(x, y);
        return n;
    }
};

class DesktopProgram {
public:
    // Why the desktop flows cannot run here (no Xvfb, the program not built), or none.
    static std::optional<std::string> unavailable() {
        if (!VirtualDisplay::xvfb_binary())
            return "Xvfb is not installed (Debian package xvfb): the desktop window cannot be shown";
        if (!std::filesystem::exists(built_program())) return "the program is not built: " + built_program().string();
        return std::nullopt;
    }

    DesktopProgram() = default;
    DesktopProgram(const DesktopProgram&) = delete;
    DesktopProgram& operator=(const DesktopProgram&) = delete;
    ~DesktopProgram() { stop(); }

    // Starts the display and the program (`name` names its output file) with `environment` added, waits
    // for its window and its page, and gives the window the keyboard focus as a window manager would.
    // The failure text, or none.
    std::optional<std::string> start(const std::string& name,
                                     const std::map<std::string, std::string>& environment = {}) {
        name_ = name;
        if (auto why = unavailable()) return why;
        if (!xvfb_.start(*VirtualDisplay::xvfb_binary())) return "Xvfb did not start";
        display_ = XOpenDisplay(xvfb_.display().c_str());
        if (display_ == nullptr) return "the test cannot open the display " + xvfb_.display();
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) return "Xvfb has no XTest";

        const auto runtime = home_.path() / "runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        probe_ = home_.path() / "page-probe";
        std::map<std::string, std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const auto equals = entry.find('=');
            if (equals != std::string::npos) env[entry.substr(0, equals)] = entry.substr(equals + 1);
        }
        env.erase("WAYLAND_DISPLAY");
        env["DISPLAY"] = xvfb_.display();
        env["XDG_RUNTIME_DIR"] = runtime.string();
        env["VANTAREL_DATA_DIR"] = (home_.path() / "data").string();
        env["VANTAREL_DOCUMENTS_DIR"] = (home_.path() / "documents").string();
        env["VANTAREL_TEST_PAGE_PROBE"] = probe_.string();
        // The window composites as on a user's desktop (under Xvfb through Mesa's software GL): the screens
        // in the room are pages in 3D CSS, which WebKit draws only while compositing, and either of
        // WEBKIT_DISABLE_COMPOSITING_MODE and WEBKIT_DISABLE_DMABUF_RENDERER turns compositing off. The
        // web process sandbox stays off: it needs user namespaces that CI running as root may not grant.
        env.erase("WEBKIT_DISABLE_COMPOSITING_MODE");
        env.erase("WEBKIT_DISABLE_DMABUF_RENDERER");
        env["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1";
        for (const auto& [key, value] : environment) env[key] = value;
        std::vector<std::string> entries;
        for (const auto& [key, value] : env) entries.push_back(key + "=" + value);
        if (!program_.start({built_program().string(), "--test-hooks"}, &entries, output_file()))
            return "the program did not start";

        const auto window = find_top_level_window(display_, "Vantarel", std::chrono::seconds(60));
        if (!window) return "no window \"Vantarel\" appeared within 60 s; the program said:\n" + output();
        window_ = *window;
        if (!wait_for("return document.readyState === 'complete' && document.body !== null", kStateWait))
            return "the page did not load within 60 s; the program said:\n" + output();
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        move_to({10, 10});
        XSync(display_, False);
        return std::nullopt;
    }

    // Ends the program (SIGTERM, then SIGKILL after 10 s) and the display.
    void stop() {
        if (program_.pid() > 0) {
            ::kill(program_.pid(), SIGTERM);
            const auto deadline = desktop_detail::Clock::now() + std::chrono::seconds(10);
            while (!program_.ended() && desktop_detail::Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (program_.pid() > 0) ::kill(program_.pid(), SIGKILL);
            program_.stop();
        }
        if (display_ != nullptr) XCloseDisplay(display_);
        display_ = nullptr;
        xvfb_.stop();
    }

    // The body of an async function run in the page: its result as JSON text, or "<error: …>".
    std::string run(const std::string& body) const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return "<error: no socket>";
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", probe_.c_str());
        std::string answer;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            for (std::size_t sent = 0; sent < body.size();) {
                const ssize_t n = ::send(fd, body.data() + sent, body.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            ::shutdown(fd, SHUT_WR);
            char buffer[65536];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
                answer.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fd);
        if (answer.starts_with("ok ")) return answer.substr(3);
        return "<error: " + (answer.empty() ? std::string("the page probe did not answer") : answer) + ">";
    }

    // Polls `holds` (a state outside the page: the pointer's grab, a window) every 200 ms until it is true;
    // false at the limit.
    template <typename Holds>
    static bool until(Holds holds, std::chrono::milliseconds limit = kStateWait) {
        for (const auto deadline = desktop_detail::Clock::now() + limit;;) {
            if (holds()) return true;
            if (desktop_detail::Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    // Polls `body` every 200 ms until its result is truthy; that result, or none at the limit.
    std::optional<std::string> wait_for(const std::string& body, std::chrono::milliseconds limit) const {
        for (const auto deadline = desktop_detail::Clock::now() + limit;;) {
            std::string value = run(body);
            if (!value.starts_with("<error") && value != "false" && value != "null" && value != "0" &&
                value != "\"\"" && value != "undefined")
                return value;
            if (desktop_detail::Clock::now() > deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    // The centre of the first element matching `selector`, once one is laid out.
    std::optional<PagePoint> centre_of(const std::string& selector,
                                       std::chrono::milliseconds limit = kStateWait) const {
        const auto found = wait_for("const e = document.querySelector(" + quoted(selector) +
                                        "); if (!e) return null; const r = e.getBoundingClientRect();"
                                        "return r.width > 0 ? [r.x + r.width / 2, r.y + r.height / 2] : null;",
                                    limit);
        if (!found) return std::nullopt;
        const auto point = numbers(*found);
        if (point.size() != 2) return std::nullopt;
        return PagePoint{point[0], point[1]};
    }

    // The centre of the button inside `scope` whose text is `text`, once one is laid out.
    std::optional<PagePoint> button_named(const std::string& scope, const std::string& text,
                                          std::chrono::milliseconds limit = kStateWait) const {
        const auto found = wait_for("const b = [...document.querySelectorAll(" + quoted(scope + " button") +
                                        ")].find((e) => e.textContent.trim() === " + quoted(text) +
                                        "); if (!b) return null; const r = b.getBoundingClientRect();"
                                        "return r.width > 0 ? [r.x + r.width / 2, r.y + r.height / 2] : null;",
                                    limit);
        if (!found) return std::nullopt;
        const auto point = numbers(*found);
        if (point.size() != 2) return std::nullopt;
        return PagePoint{point[0], point[1]};
    }

    // ---- as a user: the pointer and the keyboard ----

    void move_to(PagePoint point) {
        const auto [x, y] = screen(point);
        XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
        XFlush(display_);
    }
    void button(unsigned int which, bool down) {
        XTestFakeButtonEvent(display_, which, down ? True : False, CurrentTime);
        XFlush(display_);
    }
    void click(PagePoint point, unsigned int which = 1) {
        move_to(point);
        pause(std::chrono::milliseconds(60));
        button(which, true);
        pause(std::chrono::milliseconds(60));
        button(which, false);
        pause(std::chrono::milliseconds(60));
    }
    // Presses at `from`, travels to `to` in small steps as a hand does, and releases there unless told
    // to hold the button.
    void drag(PagePoint from, PagePoint to, bool release = true, int steps = 12) {
        move_to(from);
        pause(std::chrono::milliseconds(80));
        button(1, true);
        pause(std::chrono::milliseconds(80));
        for (int step = 1; step <= steps; ++step) {
            move_to({from.x + (to.x - from.x) * step / steps, from.y + (to.y - from.y) * step / steps});
            pause(std::chrono::milliseconds(30));
        }
        pause(std::chrono::milliseconds(120));
        if (release) button(1, false);
        pause(std::chrono::milliseconds(80));
    }
    // One key (an X keysym such as XK_m or XK_F3), with Shift, Control or Alt held when asked.
    void key(KeySym symbol, bool shift = false, bool control = false, bool alt = false) {
        const auto hold = [&](KeySym modifier, bool down) {
            XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, modifier), down ? True : False, CurrentTime);
        };
        if (shift) hold(XK_Shift_L, true);
        if (control) hold(XK_Control_L, true);
        if (alt) hold(XK_Alt_L, true);
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XFlush(display_);
        pause(std::chrono::milliseconds(40));
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (alt) hold(XK_Alt_L, false);
        if (control) hold(XK_Control_L, false);
        if (shift) hold(XK_Shift_L, false);
        XFlush(display_);
        pause(std::chrono::milliseconds(60));
    }
    // One key held down for `span`, as a walk is: W, A, S, D.
    void hold(KeySym symbol, std::chrono::milliseconds span) {
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XFlush(display_);
        pause(span);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XFlush(display_);
        pause(std::chrono::milliseconds(60));
    }
    // Types plain text key by key: letters, digits, space and . / - : _
    void type(std::string_view text) {
        for (char c : text) {
            const bool upper = c >= 'A' && c <= 'Z';
            std::string name(1, upper ? static_cast<char>(c - 'A' + 'a') : c);
            bool shift = upper;
            if (c == '.')
                name = "period";
            else if (c == '/')
                name = "slash";
            else if (c == '-')
                name = "minus";
            else if (c == ' ')
                name = "space";
            else if (c == ':')
                name = "semicolon", shift = true;
            else if (c == '_')
                name = "minus", shift = true;
            key(XStringToKeysym(name.c_str()), shift);
        }
    }
    static void pause(std::chrono::milliseconds span) { std::this_thread::sleep_for(span); }

    // Where the pointer is, in page points.
    PagePoint pointer() const {
        Window root = 0, child = 0;
        int root_x = 0, root_y = 0, x = 0, y = 0;
        unsigned int mask = 0;
        XQueryPointer(display_, window_, &root, &child, &root_x, &root_y, &x, &y, &mask);
        return {static_cast<double>(x), static_cast<double>(y)};
    }
    // True while another client (the program) holds the pointer grab: the test's own grab is refused.
    bool pointer_grabbed() const {
        const int status = XGrabPointer(display_, DefaultRootWindow(display_), False, PointerMotionMask, GrabModeAsync,
                                        GrabModeAsync, 0, 0, CurrentTime);
        if (status == GrabSuccess) XUngrabPointer(display_, CurrentTime);
        XSync(display_, False);
        return status == AlreadyGrabbed;
    }
    // The size of the window's client area.
    PagePoint size() const {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, window_, &attributes);
        return {static_cast<double>(attributes.width), static_cast<double>(attributes.height)};
    }

    // ---- other windows: a dialog of the program's, a file manager beside it ----

    // Gives the keyboard to the top-level window of that title once it appears, as a window manager does
    // for a new dialog; the window, or none when it does not appear within the limit. The program's own
    // dialogs are titled "Vantarel" as its main window is, which is never the one found.
    std::optional<Window> focus_window(const std::string& title, std::chrono::milliseconds limit) {
        const auto found = find_top_level_window(display_, title, limit, window_);
        if (!found) return std::nullopt;
        XWindowAttributes attributes{};
        for (const auto deadline = desktop_detail::Clock::now() + limit;
             XGetWindowAttributes(display_, *found, &attributes) != 0 && attributes.map_state != IsViewable;) {
            if (desktop_detail::Clock::now() > deadline) return std::nullopt;
            pause(std::chrono::milliseconds(100));
        }
        XSetInputFocus(display_, *found, RevertToParent, CurrentTime);
        XSync(display_, False);
        return found;
    }
    // Gives the keyboard back to the program's main window.
    void focus_main_window() {
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
        XSync(display_, False);
    }

    // Picks `path` in the file dialog of that title, as a user does: Ctrl+L opens its location field, the
    // path is typed folder by folder as the dialog completes each, Enter. A loaded machine can lose keys the
    // dialog was not ready for (a lost first "/" leaves a relative path the dialog cannot open), so the path
    // is typed again while the dialog is still open. `before_enter` runs with the path typed (a screenshot).
    // The answer of `done` (a page script) once it answers, or none: no dialog, or no answer.
    template <typename BeforeEnter>
    std::optional<std::string> choose_in_file_dialog(const std::string& title, const std::filesystem::path& path,
                                                     const std::string& done, BeforeEnter before_enter) {
        using namespace std::chrono_literals;
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!focus_window(title, attempt == 0 ? kStateWait : 2s))
                return attempt == 0 ? std::nullopt : wait_for(done, kStateWait);
            pause(1000ms);
            key(XK_l, false, true);
            pause(300ms);
            for (const auto& part : path.relative_path()) {
                type("/" + part.string());
                pause(400ms);
            }
            pause(300ms);
            before_enter();
            key(XK_Return);
            focus_main_window();
            if (auto answer = wait_for(done, 15s)) return answer;
        }
        return std::nullopt;
    }
    std::optional<std::string> choose_in_file_dialog(const std::string& title, const std::filesystem::path& path,
                                                     const std::string& done) {
        return choose_in_file_dialog(title, path, done, [] {});
    }

    // Drags `files` from a file manager's window in the screen's lower right corner (clear of the
    // program's window) and drops them at the page point, through the X drag-and-drop protocol.
    XdndOutcome drop_files(const std::vector<std::filesystem::path>& files, PagePoint at) {
        XdndSource source(display_, 1440, 860);
        const auto [x, y] = screen(at);
        const XdndOutcome outcome = source.drag(files, x, y);
        focus_main_window();
        return outcome;
    }

    // ---- screenshots ----

    // The window (or `of`, another one such as the whole screen's root) as the X server shows it, saved
    // as build/test-logs/desktop/<file>.
    std::optional<WindowShot> screenshot(const std::string& file, Window of = 0) const {
        if (of == 0) of = window_;
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display_, of, &attributes) == 0) return std::nullopt;
        XImage* image = XGetImage(display_, of, 0, 0, static_cast<unsigned int>(attributes.width),
                                  static_cast<unsigned int>(attributes.height), AllPlanes, ZPixmap);
        if (image == nullptr) return std::nullopt;
        WindowShot shot;
        shot.width = attributes.width;
        shot.height = attributes.height;
        shot.pixels.resize(static_cast<std::size_t>(shot.width) * shot.height);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x)
                shot.pixels[static_cast<std::size_t>(y) * shot.width + x] =
                    static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
        XDestroyImage(image);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, shot.width, shot.height);
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < shot.height; ++y)
            std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride,
                        &shot.pixels[static_cast<std::size_t>(y) * shot.width],
                        static_cast<std::size_t>(shot.width) * 4);
        cairo_surface_mark_dirty(surface);
        cairo_surface_write_to_png(surface, (desktop_artifacts() / file).c_str());
        cairo_surface_destroy(surface);
        return shot;
    }

    // What the program has written to its output so far.
    std::string output() const {
        std::ifstream in(output_file());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    const std::filesystem::path& home() const { return home_.path(); }
    // The test's own connection to the display and the program's window, to look at other programs'
    // windows beside it.
    Display* display() const { return display_; }
    Window window() const { return window_; }
    // Where the window's client area (the page's top-left corner) lies on the screen.
    PagePoint origin() const {
        const auto [x, y] = screen({0, 0});
        return {static_cast<double>(x), static_cast<double>(y)};
    }
    Window root_window() const { return DefaultRootWindow(display_); }

    // A string as a JavaScript (and JSON) string literal.
    static std::string quoted(std::string_view text) {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            if (c == '\n')
                out += "\\n";
            else
                out += c;
        }
        return out + "\"";
    }
    // The numbers of a JSON array of numbers.
    static std::vector<double> numbers(const std::string& json) {
        std::vector<double> out;
        auto parsed = json::parse(json);
        if (!parsed || !parsed->root().is_array()) return out;
        for (const json::Value& v : parsed->root().as_array())
            if (v.is_number()) out.push_back(v.to_f64());
        return out;
    }

private:
    std::filesystem::path output_file() const { return desktop_artifacts() / (name_ + ".log"); }

    // The screen position of a page point: the web view fills the window's client area.
    std::pair<int, int> screen(PagePoint point) const {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), static_cast<int>(std::lround(point.x)),
                              static_cast<int>(std::lround(point.y)), &x, &y, &child);
        return {x, y};
    }

    std::string name_ = "program";
    VirtualDisplay xvfb_;
    Display* display_ = nullptr;
    Window window_ = 0;
    TempDir home_;
    std::filesystem::path probe_;
    ChildProcess program_;
};

}  // namespace vantarel::testing
