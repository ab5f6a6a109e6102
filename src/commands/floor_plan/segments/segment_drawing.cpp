// Drawing wall sections and moving doors and windows: both test the new place against the grid, the
// boxes and storage containers, and the edges other segments hold, before anything is written.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/floor_plan/segments/plan_transaction.hpp"
#include "commands/floor_plan/segments/segment_commands.hpp"
#include "commands/floor_plan/surfaces/surface_storage.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "records/commands/selection_inputs.hpp"
#include "rules/plan_geometry.hpp"
#include "storage/boxes/source_registration.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/database/validation.hpp"
#include "util/uuid.hpp"

namespace vantarel::commands {
namespace {

using records::PlanSegmentDto;
using records::PlanSegmentOrientation;
using rules::PlanSegmentPlacement;
using segments::in_plan_transaction;
using segments::on_connection;
using segments::sql;
using storage::Connection;
using storage::StorageTransaction;

// New walls are painted by their direction, on all three colour columns.
constexpr std::string_view kHorizontalWallColor = "#98A497";
constexpr std::string_view kVerticalWallColor = "#A89491";

// The edges held by the segments a query selects (bound with the given texts in order).
template <class... Texts>
Result<rules::EdgeKeySet> read_occupied_edges(Connection& c, std::string_view query, const Texts&... parameters) {
    auto statement = VANTAREL_TRY(sql(c.prepare(query)));
    int index = 0;
    (statement.bind(++index, std::string_view(parameters)), ...);
    std::vector<PlanSegmentPlacement> held;
    while (VANTAREL_TRY(sql(statement.step()))) {
        const storage::RowColumns columns(statement);
        const rules::SegmentRowColumns row{VANTAREL_TRY(columns.text("orientation")),
                                           VANTAREL_TRY(columns.int64("grid_x")),
                                           VANTAREL_TRY(columns.int64("grid_z")), VANTAREL_TRY(columns.int64("span"))};
        held.push_back(VANTAREL_TRY(rules::segment_placement_from_row(row)));
    }
    return rules::occupied_edge_keys(held);
}


Result<std::vector<PlanSegmentDto>> draw_walls(Connection& c, const std::string& room_id,
                                               const std::vector<records::PlanSegmentInput>& sections) {
    const storage::WorldFloor floor = VANTAREL_TRY(storage::load_world_floor(c, room_id));
    // Outer-wall faces are stored outside the drawn plan and never hold its edges.
    rules::EdgeKeySet occupied = VANTAREL_TRY(read_occupied_edges(
        c, "SELECT grid_x, grid_z, orientation, span FROM plan_segments WHERE room_id = ? AND boundary_side IS NULL",
        room_id));

    // Every section passes before the first row goes in; accepted sections hold their edge, so a
    // section repeated within the batch is refused like one already stored.
    for (const records::PlanSegmentInput& section : sections) {
        const PlanSegmentPlacement place{section.grid_x, section.grid_z, 1, section.orientation};
        VANTAREL_TRY(rules::check_segment_place(place, floor.size, floor.boxes, floor.containers));
        if (!occupied.insert(rules::edge_key(section.grid_x, section.grid_z, section.orientation)).second)
            return Unexpected(CoreError(ErrorKind::PlanElementOccupied));
    }

    const std::int64_t now = storage::now_unix_millis();
    auto insert = VANTAREL_TRY(sql(c.prepare(
        "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, span, color, negative_color, "
        "positive_color, label, revision, created_at, updated_at) VALUES (?, ?, ?, ?, ?, 'wall', 1, ?, ?, ?, NULL, 1, "
        "?, ?)")));
    std::vector<PlanSegmentDto> drawn;
    drawn.reserve(sections.size());
    for (const records::PlanSegmentInput& section : sections) {
        PlanSegmentDto wall;
        wall.id = util::Uuid::new_v7().to_string();
        wall.room_id = room_id;
        wall.grid_x = section.grid_x;
        wall.grid_z = section.grid_z;
        wall.orientation = section.orientation;
        wall.color = std::string(section.orientation == PlanSegmentOrientation::Horizontal ? kHorizontalWallColor
                                                                                          : kVerticalWallColor);
        wall.negative_color = wall.color;
        wall.positive_color = wall.color;
        wall.revision = 1;
        insert.bind(1, std::string_view(wall.id))
            .bind(2, std::string_view(room_id))
            .bind(3, wall.grid_x)
            .bind(4, wall.grid_z)
            .bind(5, json::wire_name(wall.orientation))
            .bind(6, std::string_view(wall.color))
            .bind(7, std::string_view(wall.color))
            .bind(8, std::string_view(wall.color))
            .bind(9, now)
            .bind(10, now);
        if (auto ran = insert.run(); !ran) {
            if (storage::is_key_clash(ran.error())) return Unexpected(CoreError(ErrorKind::PlanElementOccupied));
            return Unexpected(CoreError::database(std::move(ran).error()));
        }
        VANTAREL_TRY(sql(insert.reset()));
        drawn.push_back(std::move(wall));
    }
    return drawn;
}

struct MoveRequest {
    std::string id;
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;
    std::int64_t revision = 0;
};

Result<PlanSegmentDto> move_segment(Connection& c, const MoveRequest& request) {
    auto read = VANTAREL_TRY(sql(c.prepare(std::string(surfaces::kSegmentRowSelect) + " WHERE id = ?")));
    read.bind(1, std::string_view(request.id));
    if (!VANTAREL_TRY(sql(read.step()))) return Unexpected(CoreError(ErrorKind::PlanElementNotFound));
    PlanSegmentDto segment = VANTAREL_TRY(storage::decode_plan_segment_row(read));
    if (segment.revision != request.revision) return Unexpected(CoreError(ErrorKind::RevisionConflict));
    // Plain walls, outer-wall faces among them, stay where they are drawn.
    if (segment.kind == records::PlanSegmentKind::Wall) return Unexpected(CoreError(ErrorKind::InvalidPlanMove));

    const storage::WorldFloor floor = VANTAREL_TRY(storage::load_world_floor(c, segment.room_id));
    const PlanSegmentPlacement place{request.grid_x, request.grid_z, segment.span, segment.orientation};
    VANTAREL_TRY(rules::check_segment_place(place, floor.size, floor.boxes, floor.containers));
    // The segment's own edges are not counted, so a door may slide onto an edge it covers now.
    const rules::EdgeKeySet occupied = VANTAREL_TRY(read_occupied_edges(
        c, "SELECT grid_x, grid_z, orientation, span FROM plan_segments WHERE room_id = ? AND id <> ?",
        segment.room_id, request.id));
    for (const std::string& key : rules::covered_edge_keys(place))
        if (occupied.contains(key)) return Unexpected(CoreError(ErrorKind::PlanElementOccupied));

    auto update = VANTAREL_TRY(sql(c.prepare(
        "UPDATE plan_segments SET grid_x = ?, grid_z = ?, revision = revision + 1, updated_at = ? WHERE id = ? AND "
        "revision = ?")));
    update.bind(1, request.grid_x)
        .bind(2, request.grid_z)
        .bind(3, storage::now_unix_millis())
        .bind(4, std::string_view(request.id))
        .bind(5, request.revision);
    VANTAREL_TRY(sql(update.run()));
    if (c.changes() != 1) return Unexpected(CoreError(ErrorKind::RevisionConflict));

    segment.grid_x = request.grid_x;
    segment.grid_z = request.grid_z;
    segment.revision += 1;
    return segment;
}

}  // namespace

Outcome add_wall_segments(CommandCall& call) {
    auto room_id = VANTAREL_TRY(call.argument<std::string>("roomId"));
    auto sections = VANTAREL_TRY(call.argument<std::vector<records::PlanSegmentInput>>("segments"));
    using Drawn = std::vector<PlanSegmentDto>;
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Draw wall",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<Drawn>> {
            // An empty batch writes nothing and keeps the user's last undo entry.
            if (sections.empty()) return dispatch::unchanged(Drawn{});
            auto drawn = VANTAREL_TRY(in_plan_transaction(*state.database, [&](StorageTransaction& transaction) {
                return on_connection(transaction, [&](Connection& c) { return draw_walls(c, room_id, sections); });
            }));
            return dispatch::changed(std::move(drawn));
        }));
}

Outcome move_plan_segment(CommandCall& call) {
    MoveRequest request;
    request.id = VANTAREL_TRY(call.argument<std::string>("id"));
    request.grid_x = VANTAREL_TRY(call.argument<std::int32_t>("gridX"));
    request.grid_z = VANTAREL_TRY(call.argument<std::int32_t>("gridZ"));
    request.revision = VANTAREL_TRY(call.argument<std::int64_t>("revision"));
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Move floor-plan segment",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<PlanSegmentDto>> {
            // A move onto the place it has still raises the revision: it is a change like any other.
            auto moved = VANTAREL_TRY(in_plan_transaction(*state.database, [&](StorageTransaction& transaction) {
                return on_connection(transaction, [&](Connection& c) { return move_segment(c, request); });
            }));
            return dispatch::changed(std::move(moved));
        }));
}

}  // namespace vantarel::commands
