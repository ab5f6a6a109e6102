// The automatic world backups as the world selector offers them: the list, and restoring one as a new
// world under one undoable change, shown through the world switch. A restored world that cannot be shown
// (its backup database would not detach, or its activation failed) is taken back before the command
// fails, so the user is never told of a failure that left a world behind, and a retry does not make two.

#include <optional>
#include <string>
#include <utility>

#include "commands/worlds/switching/new_world_take_back.hpp"
#include "commands/worlds/switching/world_commands.hpp"
#include "commands/worlds/switching/world_switch.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/data_disk_notice.hpp"
#include "storage/world_backup/world_backup.hpp"

namespace vantarel::commands {
namespace {

constexpr std::string_view kRestoreLabel = "Restore world backup";

Result<records::WorldSwitchDto> restore_and_show(const storage::LocalState& state, const std::string& backup_id,
                                                 const std::string& name, const std::optional<std::string>& password,
                                                 const worlds::SwitchObjects& objects) {
    storage::DatabasePool& pool = *state.database;
    auto change = VANTAREL_TRY(storage::begin_undoable_change(state.write_gate, pool, kRestoreLabel));
    const worlds::NewWorldBaseline baseline = VANTAREL_TRY(worlds::note_new_world_baseline(pool));
    platform::SpaceReserve room = VANTAREL_TRY(worlds::hold_take_back_room(pool));
    storage::RestoredWorldBackup restored =
        VANTAREL_TRY(storage::restore_world_backup_snapshot(state, backup_id, name, password));
    const std::string world_id = restored.world_id;
    const auto take_back = [&] {
        room.release();
        return worlds::take_back_new_world(pool, world_id, baseline);
    };
    if (!restored.detached) {
        VANTAREL_TRY(take_back());
        return Unexpected(std::move(restored.detached).error());
    }
    return worlds::switch_world(state, world_id, objects, std::move(change), take_back);
}

}  // namespace

Outcome list_world_backups(CommandCall& call) {
    auto listed = storage::list_world_backups(*call.local_access->state);
    dispatch::tell_if_data_disk_full(call.host());
    return dispatch::answer(std::move(listed));
}

Outcome restore_world_backup(CommandCall& call, std::string backup_id, std::string name,
                             std::optional<std::string> password) {
    return dispatch::answer(
        restore_and_show(*call.local_access->state, backup_id, name, password, worlds::SwitchObjects::of(call)));
}

}  // namespace vantarel::commands
