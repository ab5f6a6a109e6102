#include "commands/native/native_commands.hpp"

#include <string>

#include "dispatch/command_answers.hpp"
#include "dispatch/drop_broker.hpp"

namespace vantarel::commands {

using dispatch::kNoResult;

Outcome subscribe_external_drops_arm(CommandCall& call) {
    auto channel = VANTAREL_TRY(call.channel("channel"));
    return dispatch::answer(call.states().broker->subscribe(std::move(channel)));
}

Outcome unsubscribe_external_drops_arm(CommandCall& call) {
    auto subscription_id = VANTAREL_TRY(call.argument<std::string>("subscriptionId"));
    call.states().broker->unsubscribe(subscription_id);
    return std::string(kNoResult);
}

Outcome cancel_external_drop_arm(CommandCall& call) {
    auto drop_id = VANTAREL_TRY(call.argument<std::string>("dropId"));
    call.states().broker->discard(drop_id);
    return std::string(kNoResult);
}

}  // namespace vantarel::commands
