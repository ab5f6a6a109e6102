#pragma once
// The other side of a desktop drag and drop: a small window of the test's own that plays the file manager
// a user drags from. It takes the press, keeps the pointer while the hand travels onto the target window,
// speaks the X drag-and-drop protocol (XDND) to whichever window under the pointer declares itself aware
// of it, and hands over the dragged files as a `text/uri-list` when the target asks for them.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Xlib last: its macros (None, Bool, Status) would otherwise clash with other headers' names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "support/x_errors.hpp"

namespace vantarel::testing {

// A local path as a file URI, every byte outside the unreserved set and "/" percent-encoded.
inline std::string file_uri(const std::filesystem::path& path) {
    std::string out = "file://";
    for (unsigned char c : path.string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

// What the target answered during one drag.
struct XdndOutcome {
    bool accepted = false;        // its last status accepted the drop
    bool data_requested = false;  // it asked for the file list
    bool finished = false;        // it said it was done
    bool finished_ok = false;     // and that the drop succeeded
};

class XdndSource {
public:
    // `origin`: where on the screen the source window stands (clear of the target window).
    XdndSource(Display* display, int origin_x, int origin_y) : display_(display) {
        const int screen = DefaultScreen(display_);
        XSetWindowAttributes attributes{};
        attributes.background_pixel = 0x3060A0;
        attributes.event_mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | PropertyChangeMask;
        attributes.override_redirect = True;
        window_ =
            XCreateWindow(display_, RootWindow(display_, screen), origin_x, origin_y, kSide, kSide, 0, CopyFromParent,
                          InputOutput, CopyFromParent, CWBackPixel | CWEventMask | CWOverrideRedirect, &attributes);
        XStoreName(display_, window_, "Files");
        XMapRaised(display_, window_);
        XSync(display_, False);
        origin_x_ = origin_x;
        origin_y_ = origin_y;
        for (const char* name : {"XdndAware", "XdndSelection", "XdndEnter", "XdndPosition", "XdndStatus", "XdndLeave",
                                 "XdndDrop", "XdndFinished", "XdndActionCopy", "text/uri-list", "TARGETS"})
            atoms_.push_back(XInternAtom(display_, name, False));
    }
    XdndSource(const XdndSource&) = delete;
    XdndSource& operator=(const XdndSource&) = delete;
    ~XdndSource() {
        XDestroyWindow(display_, window_);
        XSync(display_, False);
    }

    // Presses on the source window, travels to the screen point (`to_x`, `to_y`) in `steps` moves and
    // releases there, as a hand drags a file from a file manager; `files` are offered as the dragged data.
    XdndOutcome drag(const std::vector<std::filesystem::path>& files, int to_x, int to_y, int steps = 16) {
        XdndOutcome outcome;
        uri_list_.clear();
        for (const auto& file : files) uri_list_ += file_uri(file) + "\r\n";
        time_ = server_time();
        XSetSelectionOwner(display_, atom(kSelection), window_, time_);

        const int from_x = origin_x_ + kSide / 2, from_y = origin_y_ + kSide / 2;
        XTestFakeMotionEvent(display_, DefaultScreen(display_), from_x, from_y, CurrentTime);
        XSync(display_, False);
        pause(80);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XSync(display_, False);
        pause(80);

        Window target = 0;
        bool waiting_for_status = false;
        for (int step = 1; step <= steps; ++step) {
            const int x = from_x + (to_x - from_x) * step / steps, y = from_y + (to_y - from_y) * step / steps;
            XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
            XSync(display_, False);
            const Window under = aware_window_at(x, y);
            if (under != target) {
                if (target != 0) send(target, kLeave, {static_cast<long>(window_), 0, 0, 0, 0});
                target = under;
                outcome.accepted = false;
                if (target != 0)
                    send(target, kEnter,
                         {static_cast<long>(window_), static_cast<long>(version_ << 24),
                          static_cast<long>(atom(kUriList)), 0, 0});
            }
            if (target != 0) {
                send(target, kPosition,
                     {static_cast<long>(window_), 0, static_cast<long>((x << 16) | (y & 0xFFFF)),
                      static_cast<long>(time_), static_cast<long>(atom(kActionCopy))});
                waiting_for_status = true;
                // The protocol sends the next position only once the last one was answered.
                serve_until([&] { return !waiting_for_status; }, 3000, outcome, &waiting_for_status);
            }
            pause(30);
        }
        pause(150);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XSync(display_, False);
        if (target == 0) return outcome;
        if (!outcome.accepted) {
            send(target, kLeave, {static_cast<long>(window_), 0, 0, 0, 0});
            return outcome;
        }
        send(target, kDrop, {static_cast<long>(window_), 0, static_cast<long>(time_), 0, 0});
        serve_until([&] { return outcome.finished; }, 10000, outcome, nullptr);
        return outcome;
    }

private:
    static constexpr int kSide = 120;
    enum AtomName {
        kAware,
        kSelection,
        kEnter,
        kPosition,
        kStatus,
        kLeave,
        kDrop,
        kFinished,
        kActionCopy,
        kUriList,
        kTargets
    };
    Atom atom(AtomName name) const { return atoms_[name]; }
    static void pause(int millis) { std::this_thread::sleep_for(std::chrono::milliseconds(millis)); }

    // A timestamp of the server's clock, read from the property change it reports.
    Time server_time() {
        const unsigned char nothing = 0;
        XChangeProperty(display_, window_, XA_WM_NAME, XA_STRING, 8, PropModeAppend, &nothing, 0);
        XEvent event;
        XWindowEvent(display_, window_, PropertyChangeMask, &event);
        return event.xproperty.time;
    }

    // The deepest window under the screen point that says it takes XDND drops (and its version); 0 where
    // none does.
    Window aware_window_at(int x, int y) {
        const XErrorsPassedOver vanishing_windows;
        const Window root = DefaultRootWindow(display_);
        Window found = 0;
        for (Window level = root;;) {
            int local_x = 0, local_y = 0;
            Window child = 0;
            if (!XTranslateCoordinates(display_, root, level, x, y, &local_x, &local_y, &child) || child == 0) break;
            if (child == window_) return 0;
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, left = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display_, child, atom(kAware), 0, 1, False, XA_ATOM, &type, &format, &count, &left,
                                   &data) == Success &&
                data != nullptr) {
                if (count == 1) {
                    found = child;
                    version_ = std::min<long>(5, static_cast<long>(*reinterpret_cast<Atom*>(data)));
                }
                XFree(data);
            }
            level = child;
        }
        return found;
    }

    void send(Window target, AtomName message, std::array<long, 5> data) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = display_;
        event.xclient.window = target;
        event.xclient.message_type = atom(message);
        event.xclient.format = 32;
        for (int i = 0; i < 5; ++i) event.xclient.data.l[i] = data[static_cast<std::size_t>(i)];
        XSendEvent(display_, target, False, NoEventMask, &event);
        XFlush(display_);
    }

    // Answers the target (its status and finish messages, its requests for the data) until `done` holds
    // or the time is up.
    void serve_until(const std::function<bool()>& done, int millis, XdndOutcome& outcome, bool* status_pending) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            if (XPending(display_) == 0) {
                pause(10);
                continue;
            }
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == ClientMessage && event.xclient.message_type == atom(kStatus)) {
                outcome.accepted = (event.xclient.data.l[1] & 1) != 0;
                if (status_pending) *status_pending = false;
            } else if (event.type == ClientMessage && event.xclient.message_type == atom(kFinished)) {
                outcome.finished = true;
                outcome.finished_ok = version_ < 5 || (event.xclient.data.l[1] & 1) != 0;
            } else if (event.type == SelectionRequest) {
                answer(event.xselectionrequest, outcome);
            }
        }
    }

    void answer(const XSelectionRequestEvent& request, XdndOutcome& outcome) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = display_;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = 0;
        const Atom property = request.property != 0 ? request.property : request.target;
        if (request.selection == atom(kSelection) && request.target == atom(kUriList)) {
            XChangeProperty(display_, request.requestor, property, atom(kUriList), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(uri_list_.data()),
                            static_cast<int>(uri_list_.size()));
            reply.xselection.property = property;
            outcome.data_requested = true;
        } else if (request.selection == atom(kSelection) && request.target == atom(kTargets)) {
            const Atom offered[] = {atom(kTargets), atom(kUriList)};
            XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), 2);
            reply.xselection.property = property;
        }
        XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
        XFlush(display_);
    }

    Display* display_;
    Window window_ = 0;
    int origin_x_ = 0, origin_y_ = 0;
    long version_ = 5;
    Time time_ = 0;
    std::string uri_list_;
    std::vector<Atom> atoms_;
};

}  // namespace vantarel::testing
