#include "commands/workspace/workspace_sync_commands.hpp"

#include "dispatch/command_answers.hpp"
#include "dispatch/state_objects.hpp"
#include "use_cases/sync_and_checkpoint.hpp"

namespace vantarel::commands {

Outcome synchronize_portable_workspace(CommandCall& call) {
    const dispatch::StateRegistry& states = call.states();
    if (!states.closing || !states.closing->synchronize_workspace)
        return dispatch::answer(Result<void>(fail(ErrorKind::CommandUnavailable)));
    const storage::LocalState& state = *call.local_access->state;
    use_cases::PortableSyncLocks locks(state);
    return dispatch::answer(states.closing->synchronize_workspace(state));
}

}  // namespace vantarel::commands
