#pragma once
// The one routine every command that changes real files runs in: the undo bracket (write gate and image)
// around a body that checks the box and entries, passes the path gate, takes its one disk step, writes
// the database and takes the disk step back itself when a later step fails. The body then says how the
// bracket ends: committed with what it did on disk, or, when the change took effect but cannot be kept
// as an undo entry, with the undo slot emptied, since the entry before would now undo both.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "dispatch/command_answers.hpp"
#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::commands {

enum class ManagedEnding {
    Commit,          // the change and its disk record become the one undo entry
    DiscardHistory,  // the change took effect but is not recorded: nothing stays undoable
    Unchanged,       // nothing changed: the earlier undo entry stays
};

// What a body answers once its disk step has happened: its value or the failure of a later step that
// could not be taken back, the record of the disk effect, and the ending.
template <class T>
struct ManagedOutcome {
    Result<T> value;
    std::optional<storage::ManagedDiskChange> disk_change = {};
    ManagedEnding ending = ManagedEnding::Commit;
};

template <class T>
ManagedOutcome<std::decay_t<T>> committed(T&& value, storage::ManagedDiskChange disk_change) {
    return {std::forward<T>(value), std::move(disk_change), ManagedEnding::Commit};
}
// The change becomes the undo entry without a disk record.
template <class T>
ManagedOutcome<std::decay_t<T>> committed(T&& value) {
    return {std::forward<T>(value), std::nullopt, ManagedEnding::Commit};
}
template <class T>
ManagedOutcome<std::decay_t<T>> unchanged(T&& value) {
    return {std::forward<T>(value), std::nullopt, ManagedEnding::Unchanged};
}
// The change stays but the undo slot is emptied; the command answers `error`.
template <class T>
ManagedOutcome<T> history_discarded(CoreError error) {
    return {Unexpected(std::move(error)), std::nullopt, ManagedEnding::DiscardHistory};
}

// Runs `body(state)` (returning Result<ManagedOutcome<T>>) inside the bracket labelled `label`. A body
// that fails abandons the bracket and the previous undo entry stays; otherwise the bracket ends as the
// body says. Answers the body's value (or failure).
template <class F>
auto run_managed_change(const storage::LocalState& state, std::string_view label, F&& body)
    -> decltype(std::declval<typename std::invoke_result_t<F&, const storage::LocalState&>::value_type>().value) {
    auto guard = storage::begin_undoable_change(state.write_gate, *state.database, label);
    if (!guard) return Unexpected(std::move(guard).error());
    auto outcome = body(state);
    if (!outcome) return Unexpected(std::move(outcome).error());
    // Recorded before the gate is released, so that no refresh takes the change for someone else's.
    if (outcome->disk_change) storage::note_own_disk_changes(state, *outcome->disk_change);
    switch (outcome->ending) {
    case ManagedEnding::Commit:
        if (outcome->disk_change)
            std::move(*guard).commit_undoable_change_with_disk_change(std::move(*outcome->disk_change));
        else
            std::move(*guard).commit();
        break;
    case ManagedEnding::DiscardHistory: std::move(*guard).discard_undo_history(); break;
    case ManagedEnding::Unchanged: break;  // the bracket is dropped: the write gate is released, the earlier entry kept
    }
    return std::move(outcome->value);
}

// The id under which new sources of the active workspace folder are known on every device, if one is active.
inline std::optional<std::string> portable_workspace_id(const storage::LocalState& state) {
    if (!state.workspace_layout) return std::nullopt;
    return state.workspace_layout->workspace_id;
}

}  // namespace vantarel::commands
