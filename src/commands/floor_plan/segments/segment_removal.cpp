// Erasing one drawn segment and clearing a world's whole drawing. Ordinary posters on a removed wall go
// with it (their faces would otherwise hold the segment); a folder or file shortcut mounted on one keeps
// the wall until the user takes the shortcut back into the world.

#include <algorithm>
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
#include "storage/database/row_decoding.hpp"

namespace vantarel::commands {
namespace {

using records::PlanElementSelectionDto;
using segments::in_plan_transaction;
using segments::on_connection;
using segments::sql;
using storage::Connection;
using storage::StorageTransaction;

// The most elements one clear may name, over its three lists.
constexpr std::size_t kMaxClearSelection = 100'000;

Result<void> erase_segment(Connection& c, const std::string& id, std::int64_t revision) {
    auto read = VANTAREL_TRY(sql(c.prepare("SELECT revision, boundary_side FROM plan_segments WHERE id = ?")));
    read.bind(1, std::string_view(id));
    if (!VANTAREL_TRY(sql(read.step()))) return Unexpected(CoreError(ErrorKind::PlanElementNotFound));
    const storage::RowColumns columns(read);
    const std::int64_t stored_revision = VANTAREL_TRY(columns.int64("revision"));
    const bool boundary = VANTAREL_TRY(columns.optional_text("boundary_side")).has_value();
    // The outer wall is no part of the drawing: its faces are never erased.
    if (boundary) return Unexpected(CoreError(ErrorKind::InvalidPlanMove));
    if (stored_revision != revision) return Unexpected(CoreError(ErrorKind::RevisionConflict));

    auto shortcut = VANTAREL_TRY(sql(c.prepare(
        "SELECT EXISTS(SELECT 1 FROM wall_poster_faces WHERE poster_owner = 'source' AND segment_id = ?)")));
    shortcut.bind(1, std::string_view(id));
    VANTAREL_TRY(sql(shortcut.step()));
    if (VANTAREL_TRY(storage::RowColumns(shortcut).boolean(shortcut.column_name(0))))
        return Unexpected(CoreError(ErrorKind::WallHasSourcePoster));

    auto posters = VANTAREL_TRY(sql(c.prepare(
        "DELETE FROM wall_posters WHERE id IN (SELECT poster_id FROM wall_poster_faces WHERE poster_owner = 'normal' "
        "AND segment_id = ?)")));
    posters.bind(1, std::string_view(id));
    VANTAREL_TRY(sql(posters.run()));

    auto erase = VANTAREL_TRY(sql(c.prepare("DELETE FROM plan_segments WHERE id = ? AND revision = ?")));
    erase.bind(1, std::string_view(id)).bind(2, revision);
    VANTAREL_TRY(sql(erase.run()));
    if (c.changes() == 1) return {};
    auto still = VANTAREL_TRY(sql(c.prepare("SELECT 1 FROM plan_segments WHERE id = ?")));
    still.bind(1, std::string_view(id));
    return Unexpected(CoreError(VANTAREL_TRY(sql(still.step())) ? ErrorKind::RevisionConflict
                                                                : ErrorKind::PlanElementNotFound));
}

std::vector<storage::PlanSelectionItem> selection_items(std::vector<PlanElementSelectionDto>&& listed) {
    std::vector<storage::PlanSelectionItem> items;
    items.reserve(listed.size());
    for (PlanElementSelectionDto& element : listed) items.push_back({std::move(element.id), element.revision});
    return items;
}

struct ClearRequest {
    std::string room_id;
    std::vector<storage::PlanSelectionItem> segments;
    std::vector<storage::PlanSelectionItem> lights;
    std::vector<storage::PlanSelectionItem> floor_lines;
};

// Deletes the drawing after the checks; answers how many rows the statements removed themselves.
Result<std::int64_t> delete_drawing(Connection& c, const std::string& room_id) {
    auto shortcuts = VANTAREL_TRY(sql(c.prepare(
        "SELECT COUNT(*) FROM wall_poster_faces faces JOIN plan_segments segments ON segments.id = faces.segment_id "
        "WHERE faces.poster_owner = 'source' AND segments.room_id = ? AND segments.boundary_side IS NULL")));
    shortcuts.bind(1, std::string_view(room_id));
    VANTAREL_TRY(sql(shortcuts.step()));
    if (VANTAREL_TRY(storage::RowColumns(shortcuts).int64(shortcuts.column_name(0))) > 0)
        return Unexpected(CoreError(ErrorKind::WallHasSourcePoster));

    // Posters first: a face holds its segment with a restricting key.
    static constexpr std::string_view kDeletes[] = {
        "DELETE FROM wall_posters WHERE id IN ( SELECT DISTINCT faces.poster_id FROM wall_poster_faces faces JOIN "
        "plan_segments segments ON segments.id = faces.segment_id WHERE faces.poster_owner = 'normal' AND "
        "segments.room_id = ? AND segments.boundary_side IS NULL )",
        "DELETE FROM plan_segments WHERE room_id = ? AND boundary_side IS NULL",
        "DELETE FROM plan_lights WHERE room_id = ?",
        "DELETE FROM floor_lines WHERE room_id = ?",
    };
    std::int64_t removed = 0;
    for (std::string_view query : kDeletes) {
        auto statement = VANTAREL_TRY(sql(c.prepare(query)));
        statement.bind(1, std::string_view(room_id));
        VANTAREL_TRY(sql(statement.run()));
        removed += c.changes();
    }
    return removed;
}

Result<std::int64_t> clear_drawing(StorageTransaction& transaction, const ClearRequest& request) {
    const bool exists = VANTAREL_TRY(on_connection(transaction, [&](Connection& c) -> Result<bool> {
        auto statement = VANTAREL_TRY(sql(c.prepare("SELECT EXISTS(SELECT 1 FROM rooms WHERE id = ?)")));
        statement.bind(1, std::string_view(request.room_id));
        VANTAREL_TRY(sql(statement.step()));
        return storage::RowColumns(statement).boolean(statement.column_name(0));
    }));
    if (!exists) return Unexpected(CoreError(ErrorKind::NotFound));

    VANTAREL_TRY(storage::verify_plan_clear_selection(
        transaction, "SELECT id, revision FROM plan_segments WHERE room_id = ? AND boundary_side IS NULL",
        request.room_id, request.segments));
    VANTAREL_TRY(storage::verify_plan_clear_selection(
        transaction, "SELECT id, revision FROM plan_lights WHERE room_id = ?", request.room_id, request.lights));
    VANTAREL_TRY(storage::verify_plan_clear_selection(
        transaction, "SELECT id, revision FROM floor_lines WHERE room_id = ?", request.room_id, request.floor_lines));
    return on_connection(transaction, [&](Connection& c) { return delete_drawing(c, request.room_id); });
}

// Both commands answer null: only their failure carries anything.
Outcome answer_done(Result<std::monostate> done) {
    if (!done) return dispatch::answer(Result<void>(Unexpected(std::move(done).error())));
    return dispatch::answer(Result<void>());
}

}  // namespace

Outcome remove_plan_segment(CommandCall& call) {
    auto id = VANTAREL_TRY(call.argument<std::string>("id"));
    const std::int64_t revision = VANTAREL_TRY(call.argument<std::int64_t>("revision"));
    return answer_done(dispatch::run_undoable_change(
        *call.local_access->state, "Erase floor-plan segment",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<std::monostate>> {
            VANTAREL_TRY(in_plan_transaction(*state.database, [&](StorageTransaction& transaction) {
                return on_connection(transaction, [&](Connection& c) { return erase_segment(c, id, revision); });
            }));
            return dispatch::changed(std::monostate{});
        }));
}

Outcome clear_floor_plan_drawing(CommandCall& call) {
    ClearRequest request;
    request.room_id = VANTAREL_TRY(call.argument<std::string>("roomId"));
    request.segments = selection_items(VANTAREL_TRY(call.argument<std::vector<PlanElementSelectionDto>>("segments")));
    request.lights = selection_items(VANTAREL_TRY(call.argument<std::vector<PlanElementSelectionDto>>("lights")));
    request.floor_lines =
        selection_items(VANTAREL_TRY(call.argument<std::vector<PlanElementSelectionDto>>("floorLines")));
    // Too long a selection is refused before the gate is taken and the undo image captured.
    const std::size_t listed = request.segments.size() + request.lights.size() + request.floor_lines.size();
    if (listed > kMaxClearSelection)
        return dispatch::answer(Result<void>(Unexpected(CoreError(ErrorKind::InvalidPlanClearSelection))));
    return answer_done(dispatch::run_undoable_change(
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
