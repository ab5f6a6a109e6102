// Opening a stored world: its password is checked on one read outside any transaction, then the world
// switch runs without an undo step, so the last undoable action stays undoable.

#include <optional>
#include <string>
#include <utility>

#include "commands/worlds/switching/world_commands.hpp"
#include "commands/worlds/switching/world_switch.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/data_disk_notice.hpp"
#include "storage/world_rows/world_rows.hpp"

namespace vantarel::commands {

Outcome get_world(CommandCall& call, std::string room_id, std::optional<std::string> password) {
    const storage::LocalState& state = *call.local_access->state;
    Result<std::string> opened = [&]() -> Result<std::string> {
        VANTAREL_TRY(storage::check_world_password(*state.database, room_id, password));
        return worlds::switch_world_as_json(state, room_id, worlds::SwitchObjects::of(call));
    }();
    dispatch::tell_if_data_disk_full(call.host());
    return dispatch::answer_written(std::move(opened));
}

}  // namespace vantarel::commands
