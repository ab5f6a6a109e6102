// Opening a stored world: its password is checked on one read outside any transaction, then the world
// switch runs without an undo step, so the last undoable action stays undoable.

#include <optional>
#include <string>

#include "commands/worlds/switching/world_commands.hpp"
#include "commands/worlds/switching/world_switch.hpp"
#include "dispatch/command_answers.hpp"
#include "storage/world_rows/world_shell.hpp"

namespace vantarel::commands {

Outcome get_world(CommandCall& call, std::string room_id, std::optional<std::string> password) {
    const storage::LocalState& state = *call.local_access->state;
    return dispatch::answer_written([&]() -> Result<std::string> {
        VANTAREL_TRY(storage::check_world_password(*state.database, room_id, password));
        return worlds::switch_world_as_json(state, room_id, worlds::SwitchObjects::of(call));
    }());
}

}  // namespace vantarel::commands
