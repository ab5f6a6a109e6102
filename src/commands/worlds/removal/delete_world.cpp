// Deleting a world is one undoable change. It is not a world switch: when the deleted world was the
// active one, the next world in the list becomes active in storage, and the interface shows it from
// the world state of the answer; the world-load gate stays as it was.

#include <optional>
#include <string>
#include <utility>

#include "commands/worlds/removal/world_removal_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "native/program_portals.hpp"
#include "native/terminals/terminal_registry.hpp"
#include "storage/worlds/worlds.hpp"
#include "use_cases/active_world_state.hpp"

namespace vantarel::commands {

Outcome delete_world(CommandCall& call, std::string world_id, std::optional<std::string> password,
                     std::int64_t revision) {
    const storage::LocalState& local = *call.local_access->state;
    auto deleted = dispatch::run_undoable_change(
        local, "Delete world",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<records::WorldStateDto>> {
            VANTAREL_TRY(storage::remove_world(state, world_id, password, revision));
            // A failure of this read is returned although the deletion stays committed.
            auto loaded = VANTAREL_TRY(use_cases::load_active_world_state(state));
            return dispatch::changed(use_cases::world_state_record(state, std::move(loaded)));
        });
    // Only a completed deletion ends sessions, and only after the write gate is free again.
    if (deleted) {
        call.states().terminals->stop_world_sessions(world_id);
        call.states().native_app_portals->close_world_sessions(world_id);
    }
    return dispatch::answer(std::move(deleted));
}

}  // namespace vantarel::commands
