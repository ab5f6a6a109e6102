// The undo step lives in the write gate's slot; asking for it waits for a change in progress, so the
// answer never names an entry that change is about to replace.

#include "commands/session/undo/undo_commands.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "dispatch/blocking_pool.hpp"
#include "dispatch/command_answers.hpp"
#include "managed_fs/folder_entry_registry.hpp"
#include "managed_fs/managed_reverts.hpp"
#include "native/program_portals.hpp"
#include "native/terminals/terminal_registry.hpp"
#include "records/commands/world_state.hpp"
#include "storage/database/database.hpp"
#include "storage/undo/undo_restore.hpp"
#include "use_cases/active_world_state.hpp"

namespace vantarel::commands {
namespace {

// As the last change left it: a change still in progress (an import can take a while) is not waited for,
// unless other devices' changes came in since the entry's rows were compared.
std::optional<records::UndoStatusDto> left_undo_status(const storage::LocalState& state) {
    storage::WriteGate::LeftUndo left = state.write_gate->left_undo();
    if (!left.checked) return std::nullopt;
    return records::UndoStatusDto{left.label.has_value(), std::move(left.label)};
}

records::UndoStatusDto undo_status(const storage::LocalState& state) {
    if (auto left = left_undo_status(state)) return std::move(*left);
    auto hold = state.write_gate->acquire().get();
    auto& slot = hold.undo_slot();
    // Other devices' changes applied since may have changed the recorded rows: the status answers as the
    // undo would, and gives up an entry the undo would refuse.
    if (slot && slot->incoming_changes_checked != hold.incoming_changes()) {
        const std::uint64_t now = hold.incoming_changes();
        auto unchanged = storage::recorded_rows_unchanged(*state.database, slot->changes);
        if (unchanged && !*unchanged)
            slot.reset();
        else if (unchanged)
            slot->incoming_changes_checked = now;
    }
    return records::UndoStatusDto{slot.has_value(), slot ? std::optional<std::string>(slot->label) : std::nullopt};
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

// Takes the entry's rows back and gives the state of the world now active. The entry is used up only
// once the undo committed and what the change did on disk has been taken back; a failure before that
// keeps it for another try, except a refusal because the rows were changed since, which never passes.
// When the disk cannot be taken back, the rows the undo wrote are taken back in turn.
Result<records::UndoResultDto> undo(const dispatch::StateRegistry& states, const storage::LocalState& state) {
    auto hold = state.write_gate->acquire().get();
    auto& slot = hold.undo_slot();
    if (!slot) return fail(ErrorKind::UndoUnavailable);
    // Without a root nothing could be taken back: refused before anything changes.
    if (slot->disk_change && !state.managed_root) return fail(ErrorKind::ManagedRootRequired);
    // Rows made since beneath a row the undo removes go with it only when nothing but this device wrote
    // since (its own scan giving a new world its boxes); another device's would be lost.
    const auto reach = slot->incoming_changes_at_store == hold.incoming_changes()
                           ? storage::UndoReach::AlsoRowsBeneath
                           : storage::UndoReach::RecordedRowsOnly;
    auto undone = storage::undo_recorded_change(*state.database, slot->changes, reach);
    if (!undone) {
        if (undone.error().kind() == ErrorKind::UndoUnavailable) slot.reset();
        return Unexpected(std::move(undone).error());
    }
    records::UndoResultDto out;
    if (slot->disk_change) {
        auto reverted = revert_disk_change(states, *state.managed_root, *slot->disk_change);
        if (!reverted) {
            if (!storage::undo_recorded_change(*state.database, *undone)) return fail(ErrorKind::UndoRestoreFailed);
            return Unexpected(std::move(reverted).error());
        }
        for (const std::filesystem::path& kept : *reverted) out.kept_in_trash.push_back(kept.filename().string());
    }
    out.label = std::move(slot->label);
    slot.reset();
    // Entry identifiers handed out before the undo may name what it took away.
    storage::clear_folder_entry_registry(state);
    auto loaded = VANTAREL_TRY(use_cases::load_active_world_state(state));
    out.startup = use_cases::world_state_record(state, std::move(loaded));
    return out;
}

}  // namespace

Outcome get_undo_status(CommandCall& call) { return json::to_compact(undo_status(*call.local_access->state)); }

std::optional<Outcome> get_undo_status_at_once(CommandCall& call) {
    auto left = left_undo_status(*call.local_access->state);
    if (!left) return std::nullopt;
    return json::to_compact(*left);
}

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
