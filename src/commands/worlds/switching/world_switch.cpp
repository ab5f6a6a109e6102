/*
 * Activates a stored world and, once that has succeeded, ends the running sessions and opens the
 * world-load gate for it. Both variants keep that order; they differ in the form of the answer,
 * and the record variant alone handles an undo guard and a take-back.
 */
#include "commands/worlds/switching/world_switch.hpp"

#include <utility>

#include "diagnostics/service.hpp"
#include "managed_fs/world_local_scan.hpp"
#include "native/program_portals.hpp"
#include "native/terminals/terminal_registry.hpp"
#include "use_cases/world_opening.hpp"

namespace vantarel::commands::worlds {

SwitchObjects SwitchObjects::of(const dispatch::CommandCall& call) {
    const dispatch::StateRegistry& states = call.states();
    // The struct keeps references to the registry's objects, so it must not outlive them.
    return SwitchObjects{*states.world_load, *states.terminals, *states.native_app_portals};
}

Result<records::WorldSwitchDto> switch_world(const storage::LocalState& state, std::string_view world_id,
                                             const SwitchObjects& objects, std::optional<storage::UndoGuard> change,
                                             const TakeBack& take_back, use_cases::Arrival arrival) {
    auto activated = use_cases::activate_world(state, world_id, arrival);
    if (!activated) {
        if (take_back) {
            if (auto taken_back = take_back(); !taken_back) {
                // Only the take-back's failure reaches the interface; the cause is kept in the log.
                diagnostics::record_error_event("world_switch.activation", activated.error());
                return Unexpected(std::move(taken_back).error());
            }
            // The activation may have made the world's own content folder before it failed.
            if (state.managed_root) managed_fs::remove_empty_world_local_folder(*state.managed_root, world_id);
        }
        return Unexpected(std::move(activated).error());
    }
    // The guard is a by-value parameter, so the error returns above drop it uncommitted, and only
    // after take_back has run.
    if (change) std::move(*change).commit();
    objects.terminals.stop_all_sessions();
    objects.portals.close_all_sessions();
    objects.world_load.open(activated->bootstrap.room.id);
    return activated;
}

Result<std::string> switch_world_as_json(const storage::LocalState& state, std::string_view world_id,
                                         const SwitchObjects& objects) {
    std::string answer = VANTAREL_TRY(use_cases::activate_world_as_json(state, world_id));
    objects.terminals.stop_all_sessions();
    objects.portals.close_all_sessions();
    // The activation yields only text here, so the gate gets the requested id, where switch_world
    // reads it from the activated record.
    objects.world_load.open(std::string(world_id));
    return answer;
}

}  // namespace vantarel::commands::worlds
