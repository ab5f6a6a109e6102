#pragma once
// What a host (the desktop window, the loopback host, the in-process test host) offers the dispatcher,
// and what it hands over for one call. The dispatcher knows nothing else of its host.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/value.hpp"
#include "util/expected.hpp"

namespace vantarel::dispatch {

// The one answer of a call: resolved with a result, or rejected with a failure value; both compact JSON.
struct Reply {
    bool resolved = false;
    std::string json;

    friend bool operator==(const Reply&, const Reply&) = default;
};

using ReplyCallback = std::function<void(Reply)>;

// One per-call channel: messages reach the interface's callback in the order sent.
class ChannelSender {
public:
    virtual ~ChannelSender() = default;
    // False when the interface side is gone.
    virtual bool send(std::string message_json) = 0;
};

// The window a call came from: the cursor operations of mouse look. A failure is the shell's message.
class HostWindow {
public:
    struct Size {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
    };
    struct Point {
        std::int32_t x = 0;
        std::int32_t y = 0;
    };
    virtual ~HostWindow() = default;
    // The client area in physical pixels.
    virtual Expected<Size, std::string> client_size() = 0;
    // The client area's top-left corner on the screen, in physical pixels. May be called from any thread.
    virtual Expected<Point, std::string> client_origin() = 0;
    // Physical pixels per CSS pixel of the web view. May be called from any thread.
    virtual Expected<double, std::string> scale_factor() = 0;
    // The window system's id of the top-level window. May be called from any thread.
    virtual Expected<std::uint64_t, std::string> native_id() = 0;
    // While on, the cursor stays inside the client area.
    virtual Expected<void, std::string> set_cursor_grab(bool on) = 0;
    virtual Expected<void, std::string> set_cursor_visible(bool visible) = 0;
    // Physical pixels from the top-left corner of the client area.
    virtual Expected<void, std::string> set_cursor_position(std::int32_t x, std::int32_t y) = 0;
    // Puts one text on the desktop clipboard; false when the clipboard cannot be had right now. May be
    // called from any thread.
    virtual bool try_set_clipboard_text(const std::string& text) = 0;
};

class Host {
public:
    virtual ~Host() = default;
    // The calling window; null for a host without one.
    virtual HostWindow* window() = 0;
    // A window event with a compact JSON payload; false when it could not be delivered.
    virtual bool emit(std::string_view event, std::string payload_json) = 0;
    // The sender behind a channel argument as the interface sent it; null when it names no channel.
    virtual std::shared_ptr<ChannelSender> channel(const json::Value& argument) = 0;
    // Where this host's page reaches the custom scheme `scheme` ("vantarel-source"): an address base
    // ending in "/".
    virtual std::string scheme_base(std::string_view scheme) const {
        return "http://" + std::string(scheme) + ".localhost/";
    }
    // The origin of this host's own page; empty when it has none.
    virtual std::string page_origin() const { return {}; }
    // Destroys the main window once the answer of the call in progress has gone out. Unlike a close, it
    // raises no further close request; the host's run then ends. A failure is the shell's own text.
    virtual Expected<void, std::string> destroy_main_window() {
        return Unexpected(std::string("This host has no window to destroy."));
    }
};

// One call as the host delivers it: the command name as sent, the argument object's JSON text or a raw
// byte body, and where the answer goes.
struct Invocation {
    std::string command;
    std::variant<std::string, std::vector<std::uint8_t>> body;
    ReplyCallback reply;
};

// Answers a call at most once; later answers are dropped. Move-only.
class Resolver {
public:
    explicit Resolver(ReplyCallback reply) : reply_(std::move(reply)) {}
    Resolver(Resolver&&) noexcept = default;
    Resolver& operator=(Resolver&&) noexcept = default;
    Resolver(const Resolver&) = delete;
    Resolver& operator=(const Resolver&) = delete;

    void resolve(std::string json) { answer(Reply{true, std::move(json)}); }
    void reject(std::string json) { answer(Reply{false, std::move(json)}); }
    bool answered() const { return !reply_; }

private:
    void answer(Reply reply) {
        if (!reply_) return;
        ReplyCallback once = std::move(reply_);
        reply_ = nullptr;
        once(std::move(reply));
    }
    ReplyCallback reply_;
};

}  // namespace vantarel::dispatch
