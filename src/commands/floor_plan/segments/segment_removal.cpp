// Erasing one drawn segment and clearing a world's whole drawing. Ordinary posters on a removed wall go
// with it (their faces would otherwise hold the segment); a folder or file shortcut mounted on one keeps
// the wall until the user takes the shortcut back into the world.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "commands/floor_plan/segments/plan_transaction.hpp"
#include "commands/floor_plan/segments/segment_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "records/commands/selection_inputs.hpp"
#include "storage/database/database.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "storage/posters/posters.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "storage/worlds/worlds.hpp"

namespace vantarel::commands {
namespace {

using records::PlanElementSelectionDto;
using segments::in_plan_transaction;
using segments::on_connection;
using storage::Connection;
using storage::StorageTransaction;

// The most elements one clear may name, over its three lists.
constexpr std::size_t kMaxClearSelection = 100'000;

Result<void> erase_segment(Connection& c, const std::string& id, std::int64_t revision) {
    const auto stored = VANTAREL_TRY(storage::find_segment_state(c, id));
    if (!stored) return Unexpected(CoreError(ErrorKind::PlanElementNotFound));
    // The outer wall is no part of the drawing: its faces are never erased.
    if (stored->on_boundary) return Unexpected(CoreError(ErrorKind::OuterWallUnchangeable));
    if (stored->revision != revision) return Unexpected(CoreError(ErrorKind::RevisionConflict));

    const std::array<std::string, 1> segment{id};
    if (VANTAREL_TRY(storage::has_mounted_shortcut(c, segment)))
        return Unexpected(CoreError(ErrorKind::WallHasSourcePoster));
    VANTAREL_TRY(storage::remove_posters_on(c, segment));
    return storage::erase_plan_segment(c, id, revision);
}

std::vector<storage::PlanSelectionItem> selection_items(std::vector<PlanElementSelectionDto>&& listed) {
    std::vector<storage::PlanSelectionItem> items;
    items.reserve(listed.size());
    for (PlanElementSelectionDto& element : listed) items.push_back({std::move(element.id), element.revision});
    return items;
}

struct ClearRequest {
    std::string room_id;
    storage::DrawingSelection selection;
};

Result<std::int64_t> clear_drawing(StorageTransaction& transaction, const ClearRequest& request) {
    const bool exists = VANTAREL_TRY(
        on_connection(transaction, [&](Connection& c) { return storage::room_exists(c, request.room_id); }));
    if (!exists) return Unexpected(CoreError(ErrorKind::NotFound));

    VANTAREL_TRY(storage::verify_drawing_selection(transaction, request.room_id, request.selection));
    return on_connection(transaction, [&](Connection& c) -> Result<std::int64_t> {
        if (VANTAREL_TRY(storage::drawing_has_mounted_shortcut(c, request.room_id)))
            return Unexpected(CoreError(ErrorKind::WallHasSourcePoster));
        return storage::delete_drawing(c, request.room_id);
    });
}

}  // namespace

Outcome remove_plan_segment(CommandCall& call, std::string id, std::int64_t revision) {
    return dispatch::answer_without_value(dispatch::run_undoable_change(
        *call.local_access->state, "Erase floor-plan segment",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<std::monostate>> {
            VANTAREL_TRY(in_plan_transaction(*state.database, [&](StorageTransaction& transaction) {
                return on_connection(transaction, [&](Connection& c) { return erase_segment(c, id, revision); });
            }));
            return dispatch::changed(std::monostate{});
        }));
}

Outcome clear_floor_plan_drawing(CommandCall& call, std::string room_id, std::vector<PlanElementSelectionDto> segments,
                                 std::vector<PlanElementSelectionDto> lights,
                                 std::vector<PlanElementSelectionDto> floor_lines) {
    ClearRequest request;
    request.room_id = std::move(room_id);
    storage::DrawingSelection& selection = request.selection;
    selection.segments = selection_items(std::move(segments));
    selection.lights = selection_items(std::move(lights));
    selection.floor_lines = selection_items(std::move(floor_lines));
    // Too long a selection is refused before the gate is taken and the undo image captured.
    const std::size_t listed = selection.segments.size() + selection.lights.size() + selection.floor_lines.size();
    if (listed > kMaxClearSelection)
        return dispatch::answer(Result<void>(Unexpected(CoreError(ErrorKind::InvalidPlanClearSelection))));
    return dispatch::answer_without_value(dispatch::run_undoable_change(
        *call.local_access->state, "Clear floor-plan drawing",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<std::monostate>> {
            const std::int64_t removed = VANTAREL_TRY(in_plan_transaction(
                *state.database, [&](StorageTransaction& transaction) { return clear_drawing(transaction, request); }));
            // Clearing an empty drawing writes nothing and keeps the user's last undo entry.
            if (removed == 0) return dispatch::unchanged(std::monostate{});
            return dispatch::changed(std::monostate{});
        }));
}

}  // namespace vantarel::commands
