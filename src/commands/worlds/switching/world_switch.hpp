#pragma once
// The world switch: the common tail of every command that replaces the shown world by a stored one.
// The target world is activated (which stores it as the active world as its very last write); only
// then is the command's undo step recorded, every terminal and program-window session ended and the
// world recorded in the world-load gate. A failed activation ends no session, leaves the previous world
// active and records no undo step.

#include <functional>
#include <optional>
#include <string_view>

#include "dispatch/command_call.hpp"
#include "error/result.hpp"
#include "records/commands/world_state.hpp"
#include "storage/database/database.hpp"
#include "storage/state/local_state.hpp"
#include "use_cases/world_opening.hpp"

namespace vantarel::commands::worlds {

// The state objects a switch ends and records.
struct SwitchObjects {
    dispatch::WorldLoadGate& world_load;
    dispatch::TerminalRegistry& terminals;
    dispatch::NativeAppPortalRegistry& portals;

    // The objects the command declared (the dispatcher has checked they are registered).
    static SwitchObjects of(const dispatch::CommandCall& call);
};

// Takes back what the command stored when the activation of its new world fails.
using TakeBack = std::function<Result<void>()>;

// Switches to `world_id`. `change` is the open undoable change of a command that stored something
// first; it is committed after the activation succeeded and dropped otherwise. When the activation
// fails, `take_back` (if given) runs while the change still holds the write gate: the activation's
// error is answered when it succeeds, its own error when it fails. `arrival`: see use_cases::Arrival.
Result<records::WorldSwitchDto> switch_world(const storage::LocalState& state, std::string_view world_id,
                                             const SwitchObjects& objects,
                                             std::optional<storage::UndoGuard> change = std::nullopt,
                                             const TakeBack& take_back = nullptr,
                                             use_cases::Arrival arrival = use_cases::Arrival::Stored);

// switch_world without a change or a take-back, answered as the compact JSON of its record (the same
// bytes), written without holding a large world's drawn segments as records and as text at once.
Result<std::string> switch_world_as_json(const storage::LocalState& state, std::string_view world_id,
                                         const SwitchObjects& objects);

}  // namespace vantarel::commands::worlds
