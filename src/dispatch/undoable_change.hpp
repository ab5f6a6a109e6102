#pragma once
// The bracket every labelled change of a command runs in: wait for the write gate, capture the undo
// image, run the change (which opens and commits its own transaction or single statement), then store the
// label and image as the one undo entry. A change that fails drops the bracket, and one that reports it
// changed nothing keeps the user's previous undo entry too: a no-op never replaces a real entry. Changes
// of real files run in the managed commands' own bracket (commands/managed/managed_command.hpp).

#include <string_view>
#include <type_traits>
#include <utility>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::dispatch {

// What a change answers: its value and whether it wrote anything worth undoing.
template <class T>
struct ChangeOutcome {
    T value;
    bool changed = true;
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

// Runs `change(state)`, which returns Result<ChangeOutcome<T>>, inside the bracket labelled `label`;
// answers the change's value. The gate is held until the entry is stored (or the bracket dropped).
template <class F>
auto run_undoable_change(const storage::LocalState& state, std::string_view label, F&& change) -> Result<
    decltype(std::declval<typename std::invoke_result_t<F&, const storage::LocalState&>::value_type>().value)> {
    auto guard = storage::begin_undoable_change(state.write_gate, *state.database, label);
    if (!guard) return Unexpected(std::move(guard).error());
    auto outcome = change(state);
    if (!outcome) return Unexpected(std::move(outcome).error());
    if (outcome->changed) std::move(*guard).commit();
    return std::move(outcome->value);
}

}  // namespace vantarel::dispatch
