#include "dispatch/command_call.hpp"

#include "dispatch/command_spec.hpp"

namespace vantarel::dispatch {

Expected<std::shared_ptr<ChannelSender>, Failure> CommandCall::channel(std::string_view key) const {
    auto value = argument<json::Tree>(key);
    if (!value) return Unexpected(std::move(value).error());
    auto sender = host_.channel(value->value());
    if (!sender) {
        return Unexpected(
            Failure::text(json::argument_rejection(command_, key, "the value names no channel of this window")));
    }
    return sender;
}

namespace table_detail {

Expected<void, std::string> check_channel(std::string_view command, std::string_view key,
                                          const json::ArgumentPayload& payload) {
    auto located = json::argument_detail::locate_argument(command, key, payload, false);
    if (!located) return Unexpected(std::move(located).error());
    return {};
}

}  // namespace table_detail

}  // namespace vantarel::dispatch
