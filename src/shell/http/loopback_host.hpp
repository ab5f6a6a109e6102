#pragma once
// The dispatcher's view of the loopback host: events and channel messages become WebSocket frames, handed
// in the order they were sent to whatever delivers them to the open sockets. No window: the loopback host
// has no cursor to grab.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "dispatch/host.hpp"

namespace vantarel::shell::http {

// Hands one frame to every open socket; false when none is open.
using FrameDelivery = std::function<bool(std::string frame)>;

// {"event":<name>,"payload":<payload>}
std::string event_frame(std::string_view event, std::string_view payload_json);
// {"channel":<id>,"message":<message>}
std::string channel_frame(std::string_view id_json, std::string_view message_json);
// The id of a channel argument `{"__channel":<id>}` as compact JSON: a text of 1 to 128 bytes or a
// non-negative integer; none for any other value.
std::optional<std::string> channel_id(const json::Value& argument);

class LoopbackHost final : public dispatch::Host {
public:
    LoopbackHost();

    dispatch::HostWindow* window() override { return nullptr; }
    bool emit(std::string_view event, std::string payload_json) override;
    std::shared_ptr<dispatch::ChannelSender> channel(const json::Value& argument) override;
    // "http://<scheme>.localhost:<port>/" and "http://127.0.0.1:<port>" once the port is known.
    std::string scheme_base(std::string_view scheme) const override;
    std::string page_origin() const override;
    // Runs the server's stop once the window would be gone; the answer of the call in progress is sent
    // first. Without a server there is nothing to destroy.
    Expected<void, std::string> destroy_main_window() override;
    void on_window_destroyed(std::function<void()> stop);
    // The port the host listens on; set before the set-up step runs.
    void set_port(std::uint16_t port) { port_.store(port); }

    // While the server runs; frames sent before or after are refused. Delivery runs under the host's
    // lock, so frames reach it one at a time in the order they were sent.
    void attach(FrameDelivery delivery);
    void detach();

    struct Link {
        std::mutex mutex;
        FrameDelivery delivery;
        bool send(std::string frame);
    };

private:
    std::shared_ptr<Link> link_;
    std::atomic<std::uint16_t> port_{0};
    std::mutex stop_mutex_;
    std::function<void()> stop_;
};

}  // namespace vantarel::shell::http
