/*
 * Builds the JSON text frames for events and channel messages and passes them through one shared
 * Link to whatever delivery is attached. The host and the channels it makes share that Link and
 * its mutex, so all frames take one ordered path. Sends succeed only between attach and detach,
 * and the addresses hold port 0 until set_port has run.
 */
#include "shell/http/loopback_host.hpp"

#include "json/writer.hpp"
#include "shell/http/request_policy.hpp"

namespace vantarel::shell::http {

namespace {

constexpr std::string_view kChannelMember = "__channel";
constexpr std::size_t kLongestChannelId = 128;

// Holds the Link rather than the host, so a sender kept by a long task may outlive the host; after
// detach its sends return false.
class LoopbackChannel final : public dispatch::ChannelSender {
public:
    LoopbackChannel(std::shared_ptr<LoopbackHost::Link> link, std::string id_json)
        : link_(std::move(link)), id_json_(std::move(id_json)) {}
    bool send(std::string message_json) override { return link_->send(channel_frame(id_json_, message_json)); }

private:
    std::shared_ptr<LoopbackHost::Link> link_;
    std::string id_json_;
};

}  // namespace

// The name is escaped here, but the payload is spliced in unchanged and must already be valid
// JSON: "saved" with null gives {"event":"saved","payload":null}.
std::string event_frame(std::string_view event, std::string_view payload_json) {
    std::string frame = R"({"event":)";
    frame += json::to_compact(json::Value::string(event));
    frame += R"(,"payload":)";
    frame += payload_json;
    frame += '}';
    return frame;
}

std::string channel_frame(std::string_view id_json, std::string_view message_json) {
    std::string frame = R"({"channel":)";
    frame += id_json;
    frame += R"(,"message":)";
    frame += message_json;
    frame += '}';
    return frame;
}

std::optional<std::string> channel_id(const json::Value& argument) {
    if (!argument.is_object() || argument.size() != 1) return std::nullopt;
    const json::Value* id = argument.find(kChannelMember);
    if (id == nullptr) return std::nullopt;
    // The id keeps its JSON type, so 7 and "7" name different channels; negative and fractional
    // numbers fall through to the refusal.
    if (id->kind() == json::Kind::UInt) return json::to_compact(*id);
    if (id->is_string() && !id->as_string().empty() && id->as_string().size() <= kLongestChannelId) {
        return json::to_compact(*id);
    }
    return std::nullopt;
}

bool LoopbackHost::Link::send(std::string frame) {
    // Held during delivery, so the delivery must not send, attach or detach on this thread: the
    // mutex is not recursive.
    std::lock_guard lock(mutex);
    return delivery && delivery(std::move(frame));
}

LoopbackHost::LoopbackHost() : link_(std::make_shared<Link>()) {}

bool LoopbackHost::emit(std::string_view event, std::string payload_json) {
    return link_->send(event_frame(event, payload_json));
}

std::shared_ptr<dispatch::ChannelSender> LoopbackHost::channel(const json::Value& argument) {
    auto id = channel_id(argument);
    if (!id) return nullptr;
    return std::make_shared<LoopbackChannel>(link_, std::move(*id));
}

std::string LoopbackHost::scheme_base(std::string_view scheme) const {
    return "http://" + std::string(scheme) + ".localhost:" + std::to_string(port_.load()) + "/";
}

std::string LoopbackHost::page_origin() const { return app_origin(port_.load()); }

Expected<void, std::string> LoopbackHost::destroy_main_window() {
    std::lock_guard lock(stop_mutex_);
    if (!stop_) return Unexpected(std::string("The loopback host is not serving."));
    stop_();
    return {};
}

void LoopbackHost::on_window_destroyed(std::function<void()> stop) {
    std::lock_guard lock(stop_mutex_);
    stop_ = std::move(stop);
}

void LoopbackHost::attach(FrameDelivery delivery) {
    std::lock_guard lock(link_->mutex);
    link_->delivery = std::move(delivery);
}

// Waits for a delivery in progress, so none is running once this returns.
void LoopbackHost::detach() {
    std::lock_guard lock(link_->mutex);
    link_->delivery = nullptr;
}

}  // namespace vantarel::shell::http
