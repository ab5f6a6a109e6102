#include "commands/workspace/workspace_sync_commands.hpp"

#include <mutex>

#include "dispatch/command_answers.hpp"
#include "dispatch/state_objects.hpp"

namespace vantarel::commands {

Outcome synchronize_portable_workspace(CommandCall& call) {
    const dispatch::StateRegistry& states = call.states();
    if (!states.closing || !states.closing->synchronize_workspace)
        return dispatch::answer(Result<void>(fail(ErrorKind::CommandUnavailable)));
    const storage::LocalState& state = *call.local_access->state;
    // The lock order of every synchronising path: the managed root's, then the portable one's.
    std::unique_lock managed(*state.managed_root_lock);
    std::unique_lock portable(*state.portable_sync_lock);
    return dispatch::answer(states.closing->synchronize_workspace(state));
}

}  // namespace vantarel::commands
