#include "commands/session/publication/session_publication_commands.hpp"

#include <string>

#include "dispatch/command_answers.hpp"
#include "storage/workspace_session/session_publication.hpp"

namespace vantarel::commands {

Outcome publish_portable_workspace_session(CommandCall& call) {
    auto world_id = VANTAREL_TRY(call.argument<std::string>("worldId"));
    return dispatch::answer(storage::publish_workspace_session_snapshot(*call.local_access->state, world_id));
}

Outcome resume_portable_workspace_session(CommandCall& call) {
    auto session_ref = VANTAREL_TRY(call.argument<std::string>("sessionRef"));
    auto world_id = VANTAREL_TRY(call.argument<std::string>("worldId"));
    return dispatch::answer(
        storage::resume_workspace_session_from_snapshot(*call.local_access->state, world_id, session_ref));
}

}  // namespace vantarel::commands
