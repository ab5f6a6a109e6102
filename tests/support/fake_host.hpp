#pragma once
// An in-process host for tests: delivers calls to a dispatcher from the calling thread (which stands for
// the host's dispatcher thread), records every reply and channel message.

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dispatch/dispatcher.hpp"

namespace vantarel::dispatch {

// Every answer one call received; a correct call receives exactly one.
class RecordedReplies {
public:
    void add(Reply reply);
    // The first answer, waiting up to `wait` for it.
    std::optional<Reply> wait_first(std::chrono::milliseconds wait) const;
    std::vector<Reply> all() const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<Reply> replies_;
};

class FakeChannel : public ChannelSender {
public:
    bool send(std::string message_json) override;
    std::vector<std::string> messages() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

// A window whose cursor state is recorded and whose steps can be made to fail with a message.
class FakeWindow : public HostWindow {
public:
    Expected<Size, std::string> client_size() override;
    Expected<Point, std::string> client_origin() override;
    Expected<double, std::string> scale_factor() override;
    Expected<std::uint64_t, std::string> native_id() override;
    Expected<void, std::string> set_cursor_grab(bool on) override;
    Expected<void, std::string> set_cursor_visible(bool visible) override;
    Expected<void, std::string> set_cursor_position(std::int32_t x, std::int32_t y) override;
    bool try_set_clipboard_text(const std::string& text) override;

    Size size{800, 600};
    Point origin{0, 0};
    double scale = 1.0;
    std::uint64_t id = 0x400001;
    bool grabbed = false;
    bool visible = true;
    std::optional<std::pair<std::int32_t, std::int32_t>> cursor;
    std::optional<std::string> clipboard;
    int clipboard_refusals = 0;  // the next this many clipboard attempts fail
    int clipboard_attempts = 0;
    // A step named here fails with this message: "size", "grab on", "grab off", "hide", "show", "position".
    std::map<std::string, std::string> failures;
    std::vector<std::string> steps;

private:
    std::optional<std::string> fails(const std::string& step);
};

class FakeHost : public Host {
public:
    HostWindow* window() override { return window_ ? &fake_window : nullptr; }
    FakeWindow fake_window;
    void remove_window() { window_ = false; }

    // Events are accepted and dropped: the tests read what a call answers and what its channels carry.
    bool emit(std::string_view event, std::string payload_json) override;
    // A channel argument is any JSON value; the same value names the same channel.
    std::shared_ptr<ChannelSender> channel(const json::Value& argument) override;

    // Delivers one call; its answer arrives in the returned record (at once for a main-thread command).
    std::shared_ptr<RecordedReplies> deliver(Dispatcher& dispatcher, std::string command, std::string arguments_json);
    std::shared_ptr<RecordedReplies> deliver_bytes(Dispatcher& dispatcher, std::string command,
                                                   std::vector<std::uint8_t> body);
    // Delivers one call and waits for its answer: generously, since a loaded test machine takes many times
    // the usual time, and a call that never answers still fails.
    std::optional<Reply> call(Dispatcher& dispatcher, std::string command, std::string arguments_json,
                              std::chrono::milliseconds wait = std::chrono::seconds(120));

    std::shared_ptr<FakeChannel> channel_named(const std::string& argument_json) const;

    Expected<void, std::string> destroy_main_window() override;
    // How often the main window was destroyed; set `destroy_failure` to make it fail with that text.
    int destroyed() const;
    std::optional<std::string> destroy_failure;

private:
    bool window_ = true;
    int destroyed_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<FakeChannel>> channels_;
};

}  // namespace vantarel::dispatch
