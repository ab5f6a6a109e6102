// Drawing wall sections and moving doors and windows: both test the new place against the grid, the
// boxes and storage containers, and the edges other segments hold, before anything is written.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/floor_plan/segments/plan_transaction.hpp"
#include "commands/floor_plan/segments/segment_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "records/commands/selection_inputs.hpp"
#include "rules/plan_geometry.hpp"
#include "storage/database/database.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "storage/registration/source_registration.hpp"
#include "util/uuid.hpp"

namespace vantarel::commands {
namespace {

using records::PlanSegmentDto;
using records::PlanSegmentOrientation;
using rules::PlanSegmentPlacement;
using segments::in_plan_transaction;
using segments::on_connection;
using storage::Connection;
using storage::StorageTransaction;

// New walls are painted by their direction, on all three colour columns.
constexpr std::string_view kHorizontalWallColor = "#98A497";
constexpr std::string_view kVerticalWallColor = "#A89491";

Result<std::vector<PlanSegmentDto>> draw_walls(Connection& c, const std::string& room_id,
                                               const std::vector<records::PlanSegmentInput>& sections) {
    storage::FloorQuery query;
    query.with_segments = false;  // the edges come from the drawn walls below
    const storage::WorldFloor floor = VANTAREL_TRY(storage::load_world_floor(c, room_id, query));
    // Outer-wall faces are stored outside the drawn plan and never hold its edges.
    rules::EdgeKeySet occupied = rules::occupied_edge_keys(VANTAREL_TRY(storage::read_drawn_placements(c, room_id)));

    // Every section passes before the first row goes in; accepted sections hold their edge, so a
    // section repeated within the batch is refused like one already stored.
    for (const records::PlanSegmentInput& section : sections) {
        const PlanSegmentPlacement place{section.grid_x, section.grid_z, 1, section.orientation};
        VANTAREL_TRY(rules::check_segment_place(place, floor.size, floor.boxes, floor.containers));
        if (!occupied.insert(rules::edge_key(section.grid_x, section.grid_z, section.orientation)).second)
            return Unexpected(CoreError(ErrorKind::PlanElementOccupied));
    }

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
        drawn.push_back(std::move(wall));
    }
    // A section whose place was taken meanwhile is PlanElementOccupied.
    VANTAREL_TRY(storage::insert_drawn_walls(c, drawn));
    return drawn;
}

struct MoveRequest {
    std::string id;
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;
    std::int64_t revision = 0;
};

Result<PlanSegmentDto> move_segment(Connection& c, const MoveRequest& request) {
    auto found = VANTAREL_TRY(storage::find_plan_segment(c, request.id));
    if (!found) return Unexpected(CoreError(ErrorKind::PlanElementNotFound));
    PlanSegmentDto segment = std::move(*found);
    if (segment.revision != request.revision) return Unexpected(CoreError(ErrorKind::RevisionConflict));
    // Plain walls, outer-wall faces among them, stay where they are drawn.
    if (segment.kind == records::PlanSegmentKind::Wall) return Unexpected(CoreError(ErrorKind::InvalidPlanMove));

    const storage::WorldFloor floor = VANTAREL_TRY(storage::load_world_floor(c, segment.room_id));
    const PlanSegmentPlacement place{request.grid_x, request.grid_z, segment.span, segment.orientation};
    VANTAREL_TRY(rules::check_segment_place(place, floor.size, floor.boxes, floor.containers));
    // The segment's own edges are not counted, so a door may slide onto an edge it covers now.
    const rules::EdgeKeySet occupied =
        rules::occupied_edge_keys(VANTAREL_TRY(storage::read_other_placements(c, segment.room_id, request.id)));
    for (const std::string& key : rules::covered_edge_keys(place))
        if (occupied.contains(key)) return Unexpected(CoreError(ErrorKind::PlanElementOccupied));

    VANTAREL_TRY(storage::move_plan_segment_to(c, request.id, request.grid_x, request.grid_z, request.revision));

    segment.grid_x = request.grid_x;
    segment.grid_z = request.grid_z;
    segment.revision += 1;
    return segment;
}

}  // namespace

Outcome add_wall_segments(CommandCall& call, std::string room_id, std::vector<records::PlanSegmentInput> sections) {
    using Drawn = std::vector<PlanSegmentDto>;
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Draw wall",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<Drawn>> {
            // An empty batch writes nothing and keeps the user's last undo entry.
            if (sections.empty()) return dispatch::unchanged(Drawn{});
            // One statement batch on the connection: begin, check, write and commit in one turn of it.
            auto drawn = VANTAREL_TRY(storage::run_in_deferred_transaction(
                *state.database, [&](Connection& c) { return draw_walls(c, room_id, sections); }));
            return dispatch::changed(std::move(drawn));
        }));
}

Outcome move_plan_segment(CommandCall& call, std::string id, std::int32_t grid_x, std::int32_t grid_z,
                          std::int64_t revision) {
    MoveRequest request;
    request.id = std::move(id);
    request.grid_x = grid_x;
    request.grid_z = grid_z;
    request.revision = revision;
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
