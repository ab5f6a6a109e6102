#pragma once
// The bracket every labelled change of a command runs in: wait for the write gate, capture the undo
// image, run the change (which opens and commits its own transaction or single statement), then store the
// label and image as the one undo entry. A change that fails drops the bracket, and one that reports it
// changed nothing keeps the user's previous undo entry too: a no-op never replaces a real entry. A change
// of real files hands over what it did on disk, which the entry keeps so that undo takes it back.

#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "error/result.hpp"
#include "storage/database/undo.hpp"
#include "storage/managed/managed_disk_change.hpp"
#include "storage/startup/local_state.hpp"

namespace vantarel::dispatch {

// What a change answers: its value, whether it wrote anything worth undoing, and what it did on disk.
template <class T>
struct ChangeOutcome {
    T value;
    bool changed = true;
    std::optional<storage::ManagedDiskChange> disk_change = {};  // kept with the undo entry
};

// A change that always writes.
template <class T>
ChangeOutcome<std::decay_t<T>> changed(T&& value) {
    return ChangeOutcome<std::decay_t<T>>{std::forward<T>(value), true};
}
template <class T>
ChangeOutcome<std::decay_t<T>> unchanged(T&& value) {
    return ChangeOutcome<std::decay_t<T>>{std::forward<T>(value), false};
}
// A change that also changed real files, as `disk_change` records.
template <class T>
ChangeOutcome<std::decay_t<T>> changed_on_disk(T&& value, storage::ManagedDiskChange disk_change) {
    return ChangeOutcome<std::decay_t<T>>{std::forward<T>(value), true, std::move(disk_change)};
}

// Runs `change(state)`, which returns Result<ChangeOutcome<T>>, inside the bracket labelled `label`;
// answers the change's value. The gate is held until the entry is stored (or the bracket dropped).
template <class F>
auto run_undoable_change(const storage::LocalState& state, std::string_view label, F&& change) -> Result<
    decltype(std::declval<typename std::invoke_result_t<F&, const storage::LocalState&>::value_type>().value)> {
    auto guard = storage::begin_undoable_change(state.write_gate, *state.database, label);
    if (!guard) return Unexpected(std::move(guard).error());
    auto outcome = change(state);
    if (!outcome) return Unexpected(std::move(outcome).error());
    if (outcome->changed) {
        if (outcome->disk_change)
            std::move(*guard).commit_undoable_change_with_disk_change(std::move(*outcome->disk_change));
        else
            std::move(*guard).commit();
    }
    return std::move(outcome->value);
}

}  // namespace vantarel::dispatch
