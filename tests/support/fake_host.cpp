/*
 * Plays the host's side for a Dispatcher under test, keeping in memory what the code asks for. A
 * delivered command goes to the dispatcher with a callback that files its replies in a shared
 * list, which a test can read at once or wait on. Window calls log their step, then fail with a
 * prepared message or update plain fields. Replies, channel messages and the channel table are
 * guarded by mutexes, so they may be filled from another thread than the test's.
 */
#include "support/fake_host.hpp"

#include "json/writer.hpp"

namespace vantarel::dispatch {

void RecordedReplies::add(Reply reply) {
    {
        std::lock_guard lock(mutex_);
        replies_.push_back(std::move(reply));
    }
    // Notified after the lock is released, so a woken waiter does not run straight into a held
    // mutex.
    arrived_.notify_all();
}

// The predicate is checked before sleeping, so a reply that came before the call is returned
// without a wait. The reply stays in the list: a second call gives the same one.
std::optional<Reply> RecordedReplies::wait_first(std::chrono::milliseconds wait) const {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, wait, [&] { return !replies_.empty(); })) return std::nullopt;
    return replies_.front();
}

std::vector<Reply> RecordedReplies::all() const {
    std::lock_guard lock(mutex_);
    return replies_;
}

bool FakeChannel::send(std::string message_json) {
    std::lock_guard lock(mutex_);
    messages_.push_back(std::move(message_json));
    return true;
}

std::vector<std::string> FakeChannel::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

// The step is logged before the lookup, so `steps` holds refused calls too. The failure entry
// stays in place and refuses that step again until the test removes it.
std::optional<std::string> FakeWindow::fails(const std::string& step) {
    steps.push_back(step);
    auto it = failures.find(step);
    if (it == failures.end()) return std::nullopt;
    return it->second;
}

Expected<HostWindow::Size, std::string> FakeWindow::client_size() {
    if (auto message = fails("size")) return Unexpected(*message);
    return size;
}

Expected<HostWindow::Point, std::string> FakeWindow::client_origin() {
    if (auto message = fails("origin")) return Unexpected(*message);
    return origin;
}

Expected<double, std::string> FakeWindow::scale_factor() {
    if (auto message = fails("scale")) return Unexpected(*message);
    return scale;
}

Expected<std::uint64_t, std::string> FakeWindow::native_id() {
    if (auto message = fails("native id")) return Unexpected(*message);
    return id;
}

// Each direction has its own step name, so a test can let the grab succeed and refuse its release;
// `grabbed` then stays true.
Expected<void, std::string> FakeWindow::set_cursor_grab(bool on) {
    if (auto message = fails(on ? "grab on" : "grab off")) return Unexpected(*message);
    grabbed = on;
    return {};
}

Expected<void, std::string> FakeWindow::set_cursor_visible(bool show) {
    if (auto message = fails(show ? "show" : "hide")) return Unexpected(*message);
    visible = show;
    return {};
}

Expected<void, std::string> FakeWindow::set_cursor_position(std::int32_t x, std::int32_t y) {
    if (auto message = fails("position")) return Unexpected(*message);
    cursor = std::make_pair(x, y);
    return {};
}

bool FakeWindow::try_set_clipboard_text(const std::string& text) {
    ++clipboard_attempts;
    // With `clipboard_refusals` at 2, two calls return false and the third stores the text,
    // leaving `clipboard_attempts` 3 higher.
    if (clipboard_refusals > 0) {
        --clipboard_refusals;
        return false;
    }
    clipboard = text;
    return true;
}

bool FakeHost::emit(std::string_view, std::string) { return true; }

std::shared_ptr<ChannelSender> FakeHost::channel(const json::Value& argument) {
    std::string key = json::to_compact(argument);
    std::lock_guard lock(mutex_);
    // Arguments with the same compact JSON share one channel, created at first use.
    auto& slot = channels_[key];
    if (!slot) slot = std::make_shared<FakeChannel>();
    return slot;
}

std::shared_ptr<RecordedReplies> FakeHost::deliver(Dispatcher& dispatcher, std::string command,
                                                   std::string arguments_json) {
    auto replies = std::make_shared<RecordedReplies>();
    // The callback owns a share of the list, so a reply arriving after the caller has let go still
    // has somewhere to land.
    dispatcher.handle(Invocation{std::move(command), std::move(arguments_json),
                                 [replies](Reply reply) { replies->add(std::move(reply)); }});
    return replies;
}

std::shared_ptr<RecordedReplies> FakeHost::deliver_bytes(Dispatcher& dispatcher, std::string command,
                                                         std::vector<std::uint8_t> body) {
    auto replies = std::make_shared<RecordedReplies>();
    dispatcher.handle(
        Invocation{std::move(command), std::move(body), [replies](Reply reply) { replies->add(std::move(reply)); }});
    return replies;
}

std::optional<Reply> FakeHost::call(Dispatcher& dispatcher, std::string command, std::string arguments_json,
                                    std::chrono::milliseconds wait) {
    return deliver(dispatcher, std::move(command), std::move(arguments_json))->wait_first(wait);
}

// The text must match the compact form used as key, without extra spaces; a miss gives null and
// creates nothing.
std::shared_ptr<FakeChannel> FakeHost::channel_named(const std::string& argument_json) const {
    std::lock_guard lock(mutex_);
    auto it = channels_.find(argument_json);
    return it == channels_.end() ? nullptr : it->second;
}

Expected<void, std::string> FakeHost::destroy_main_window() {
    std::lock_guard lock(mutex_);
    // A refused attempt returns before the count, so `destroyed()` tells successes only.
    if (destroy_failure) return Unexpected(*destroy_failure);
    ++destroyed_;
    return {};
}

int FakeHost::destroyed() const {
    std::lock_guard lock(mutex_);
    return destroyed_;
}

}  // namespace vantarel::dispatch
