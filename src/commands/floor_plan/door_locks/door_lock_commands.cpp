/*
 * Turns door lock and password commands into calls on the store functions and wraps their results
 * as answers. The four changes go through run_undoable_change, whose callback receives the state
 * to work on and says whether something changed. The two reads call the store directly with the
 * call's own state. Rules and password checks are left to the store, so its errors pass through
 * here as they are.
 */
#include "commands/floor_plan/door_locks/door_lock_commands.hpp"

#include <cstdint>
#include <optional>
#include <string>

#include "commands/floor_plan/door_locks/door_lock_store.hpp"
#include "commands/floor_plan/door_locks/password_store.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "records/enums.hpp"

namespace vantarel::commands {

namespace {

using dispatch::changed;
using Text = std::string;
using OptText = std::optional<std::string>;

const storage::LocalState& local_state(const CommandCall& call) { return *call.local_access->state; }

// A change that wrote whenever it succeeded.
template <class T>
Result<dispatch::ChangeOutcome<T>> written(Result<T> done) {
    // Returning here keeps the dereference below from touching a result that holds an error.
    if (!done) return Unexpected(std::move(done).error());
    return changed(std::move(*done));
}

}  // namespace

Outcome configure_door_lock_arm(CommandCall& call, Text segment_id, records::DoorSide locked_side, Text question,
                                Text answer, std::int32_t timeout_seconds, Text master_password) {
    // The texts are moved in exactly as sent; trimming and range checks happen in the store.
    door_locks::DoorLockSettings settings;
    settings.segment_id = std::move(segment_id);
    settings.locked_side = locked_side;
    settings.question = std::move(question);
    settings.answer = std::move(answer);
    settings.timeout_seconds = timeout_seconds;
    settings.master_password = std::move(master_password);
    return dispatch::answer(
        dispatch::run_undoable_change(local_state(call), "Configure door lock", [&](const storage::LocalState& state) {
            return written(door_locks::configure_door_lock(*state.database, settings));
        }));
}

Outcome remove_door_lock_arm(CommandCall& call, const Text& segment_id, const Text& master_password) {
    return dispatch::answer_without_value(dispatch::run_undoable_change(
        local_state(call), "Remove door lock",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<bool>> {
            // The store returns no value on success, so the bool merely fills the outcome's type.
            // A failed removal leaves the callback here, before anything is reported as changed.
            VANTAREL_TRY(door_locks::remove_door_lock(*state.database, segment_id, master_password));
            return changed(true);
        }));
}

Outcome verify_door_answer_arm(CommandCall& call, const Text& segment_id, const Text& answer) {
    // A wrong answer comes back as the value false, not as an error, so the interface must look at
    // the value.
    return dispatch::answer(door_locks::verify_door_answer(*local_state(call).database, segment_id, answer));
}

Outcome reveal_door_answer_arm(CommandCall& call, const Text& segment_id, const Text& master_password) {
    return dispatch::answer(door_locks::reveal_door_answer(*local_state(call).database, segment_id, master_password));
}

Outcome set_master_password_arm(CommandCall& call, const OptText& current_password, const Text& new_password) {
    return dispatch::answer(dispatch::run_undoable_change(
        local_state(call), "Change master password", [&](const storage::LocalState& state) {
            // Every success counts as a change, even with the same password again, because a new
            // salt and verifier are written.
            return written(door_locks::change_master_password(*state.database, current_password, new_password));
        }));
}

Outcome set_world_password_arm(CommandCall& call, const Text& room_id, const OptText& current_password,
                               const OptText& new_password, std::int64_t revision) {
    return dispatch::answer(dispatch::run_undoable_change(
        local_state(call), "Change world password", [&](const storage::LocalState& state) {
            // Not wrapped in `written`: the store sets the changed flag itself, and wrapping would
            // mark an open world left open as a change.
            return door_locks::change_world_password(*state.database, room_id, current_password, new_password,
                                                     revision);
        }));
}

}  // namespace vantarel::commands
