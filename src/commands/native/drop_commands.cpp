/*
 * Connects the page to the drop broker: a subscription hands over a channel, and later calls name
 * a subscription or a drop by its id.
 */
#include "commands/native/native_commands.hpp"

#include <string>

#include "dispatch/command_answers.hpp"
#include "dispatch/drop_broker.hpp"

namespace vantarel::commands {

using dispatch::kNoResult;

Outcome subscribe_external_drops_arm(CommandCall& call, dispatch::ChannelArgument channel_argument) {
    // A channel that cannot be had returns here, before the broker is touched.
    auto channel = VANTAREL_TRY(call.channel(channel_argument));
    return dispatch::answer(call.states().broker->subscribe(std::move(channel)));
}

Outcome unsubscribe_external_drops_arm(CommandCall& call, std::string subscription_id) {
    call.states().broker->unsubscribe(subscription_id);
    return std::string(kNoResult);
}

Outcome cancel_external_drop_arm(CommandCall& call, std::string drop_id) {
    call.states().broker->discard(drop_id);
    return std::string(kNoResult);
}

}  // namespace vantarel::commands
