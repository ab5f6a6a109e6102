// The undo step lives in the write gate's slot; asking for it waits for a change in progress, so the
// answer never names an entry that change is about to replace.

#include "commands/session/undo/undo_commands.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "dispatch/blocking_pool.hpp"
#include "dispatch/command_answers.hpp"
#include "managed_fs/managed_reverts.hpp"
#include "native/program_portals.hpp"
#include "native/terminals/terminal_registry.hpp"
#include "records/commands/world_state.hpp"
#include "storage/boxes/folder_entry_registry.hpp"
#include "storage/database/undo.hpp"
#include "storage/worlds/world_state_record.hpp"

namespace vantarel::commands {
namespace {

// As the last change left it: a change still in progress (an import can take a while) is not waited for.
records::UndoStatusDto undo_status(const storage::LocalState& state) {
    std::optional<std::string> label = state.write_gate->left_undo_label();
    return records::UndoStatusDto{label.has_value(), std::move(label)};
}

// Takes back what the undone change did on disk, on the blocking pool; a revert that gives no result
// is UndoRestoreFailed. Answers the trashed entries that stay in the trash.
Result<managed_fs::KeptInTrash> revert_disk_change(const dispatch::StateRegistry& states,
                                                   const std::filesystem::path& managed_root,
                                                   const storage::ManagedDiskChange& change) {
    if (!states.blocking) return fail(ErrorKind::UndoRestoreFailed);
    return states.blocking->run([&] { return managed_fs::revert_managed_operation(managed_root, change); },
                                ErrorKind::UndoRestoreFailed);
}

// Puts the data back as the entry holds it and gives the state of the world now active. The entry is
// used up only once the restore committed and what the change did on disk has been taken back; every
// failure before that keeps it for another try. When the disk cannot be taken back, the data is put back
// as it was just before the undo, from a backup image taken first.
Result<records::UndoResultDto> undo(const dispatch::StateRegistry& states, const storage::LocalState& state) {
    auto hold = state.write_gate->acquire().get();
    auto& slot = hold.undo_slot();
    // An entry older than another device's applied change is gone already (see the gate's slot):
    // restoring it would take that change back here and publish the old state to every device.
    if (!slot) return fail(ErrorKind::UndoUnavailable);
    std::optional<storage::UndoImage> backup;
    if (slot->disk_change) {
        // Without a root nothing could be taken back: refused before anything changes.
        if (!state.managed_root) return fail(ErrorKind::ManagedRootRequired);
        backup = VANTAREL_TRY(storage::capture_undo_snapshot(*state.database));
        if (!backup) return fail(ErrorKind::UndoSnapshotTooLarge);
    }
    VANTAREL_TRY(storage::restore_undo_snapshot(*state.database, slot->image));
    records::UndoResultDto out;
    if (slot->disk_change) {
        auto reverted = revert_disk_change(states, *state.managed_root, *slot->disk_change);
        if (!reverted) {
            if (!storage::restore_undo_snapshot(*state.database, *backup)) return fail(ErrorKind::UndoRestoreFailed);
            return Unexpected(std::move(reverted).error());
        }
        for (const std::filesystem::path& kept : *reverted) out.kept_in_trash.push_back(kept.filename().string());
    }
    backup.reset();
    out.label = std::move(slot->label);
    slot.reset();
    // Entry identifiers handed out before the undo may name what it took away.
    storage::clear_folder_entry_registry(state);
    auto loaded = VANTAREL_TRY(storage::load_active_world_state(state, storage::world_state_read_services()));
    out.startup = storage::world_state_record(state, std::move(loaded));
    return out;
}

}  // namespace

Outcome get_undo_status(CommandCall& call) { return json::to_compact(undo_status(*call.local_access->state)); }

Outcome undo_last_action(CommandCall& call) {
    auto undone = undo(call.states(), *call.local_access->state);
    if (undone) {
        // Sessions end only after the gate is free again, and only for an undo that happened.
        call.states().terminals->stop_all_sessions();
        call.states().native_app_portals->close_all_sessions();
    }
    return dispatch::answer(std::move(undone));
}

}  // namespace vantarel::commands
