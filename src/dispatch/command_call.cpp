/*
 * Looks up a channel argument's sender through the call's host.
 */
#include "dispatch/command_call.hpp"

namespace vantarel::dispatch {

Expected<std::shared_ptr<ChannelSender>, Failure> CommandCall::channel(const ChannelArgument& argument) const {
    auto sender = host_.channel(argument.value.value());
    // A null sender becomes a Failure here, so success never carries null.
    if (!sender) {
        return Unexpected(Failure::text(
            json::argument_rejection(command_, argument.key, "the value names no channel of this window")));
    }
    return sender;
}

}  // namespace vantarel::dispatch
