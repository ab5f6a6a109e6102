/*
 * Both commands pass straight through to the session publication use cases and answer with their
 * result.
 */
#include "commands/session/publication/session_publication_commands.hpp"

#include <string>

#include "dispatch/command_answers.hpp"
#include "use_cases/session_publication.hpp"

namespace vantarel::commands {

Outcome publish_portable_workspace_session(CommandCall& call, std::string world_id) {
    return dispatch::answer(use_cases::publish_workspace_session_snapshot(*call.local_access->state, world_id));
}

// The command takes the session reference first, the use case the world id; both are strings, so
// swapping them would still compile.
Outcome resume_portable_workspace_session(CommandCall& call, std::string session_ref, std::string world_id) {
    return dispatch::answer(
        use_cases::resume_workspace_session_from_snapshot(*call.local_access->state, world_id, session_ref));
}

}  // namespace vantarel::commands
