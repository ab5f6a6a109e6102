/*
 * Runs one synchronisation pass with the locks held and answers its result.
 */
#include "commands/workspace/workspace_sync_commands.hpp"

#include "dispatch/command_answers.hpp"
#include "use_cases/sync_and_checkpoint.hpp"
#include "use_cases/workspace_sync.hpp"

namespace vantarel::commands {

Outcome synchronize_portable_workspace(CommandCall& call) {
    const storage::LocalState& state = *call.local_access->state;
    // Needs a name: an unnamed temporary would be destroyed before the pass begins.
    use_cases::PortableSyncLocks locks(state);
    return dispatch::answer(use_cases::synchronize_workspace(state));
}

}  // namespace vantarel::commands
