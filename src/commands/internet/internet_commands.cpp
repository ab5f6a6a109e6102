#include "commands/internet/internet_commands.hpp"

#include <string>

#include "dispatch/command_answers.hpp"
#include "dispatch/command_call.hpp"

namespace vantarel::commands {

Outcome cancel_internet_world_load(CommandCall& call) {
    auto request_id = VANTAREL_TRY(call.argument<std::string>("requestId"));
    return dispatch::answer(call.states().remote_world->cancel_internet_load(request_id));
}

Outcome close_internet_world(CommandCall& call) {
    auto session_id = VANTAREL_TRY(call.argument<std::string>("sessionId"));
    return dispatch::answer(call.states().remote_world->close_internet_session(session_id));
}

}  // namespace vantarel::commands
