// Colouring one or both faces of a whole straight wall as one undoable change.

#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "commands/floor_plan/surfaces/straight_wall_run.hpp"
#include "commands/floor_plan/surfaces/surface_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "rules/user_text.hpp"
#include "storage/database/database.hpp"
#include "storage/floor_plan/floor_plan.hpp"

namespace vantarel::commands {
namespace {

using records::PlanSegmentDto;
using storage::Connection;

// The colours for the two faces; a face without one keeps its colour.
struct FaceColors {
    std::optional<std::string> negative;
    std::optional<std::string> positive;
};

// Writes the colours to every segment of the run of `id` (an outer-wall face is no wall of the plan)
// and answers the run's segments as stored afterwards, in storage order.
Result<std::vector<PlanSegmentDto>> paint_run(Connection& connection, const std::string& id, const FaceColors& colors) {
    const auto start = VANTAREL_TRY(storage::find_plan_segment(connection, id));
    if (!start || start->boundary_side) return Unexpected(CoreError(ErrorKind::PlanElementNotFound));

    const bool horizontal = start->orientation == records::PlanSegmentOrientation::Horizontal;
    const auto line = VANTAREL_TRY(storage::read_drawn_line(connection, start->room_id, start->orientation,
                                                            horizontal ? start->grid_z : start->grid_x));
    const std::unordered_set<std::string> run = collect_straight_wall_run(*start, line);

    const std::vector<std::string> members(run.begin(), run.end());
    VANTAREL_TRY(storage::paint_segment_faces(connection, members, colors.negative, colors.positive));

    auto world = VANTAREL_TRY(storage::read_world_segments(connection, start->room_id));
    std::vector<PlanSegmentDto> painted;
    painted.reserve(run.size());
    for (PlanSegmentDto& segment : world)
        if (run.contains(segment.id)) painted.push_back(std::move(segment));
    return painted;
}

Result<std::vector<PlanSegmentDto>> change_wall_colors(const storage::LocalState& state, std::string_view label,
                                                       const std::string& id, const FaceColors& typed) {
    return dispatch::run_undoable_change(
        state, label,
        [&](const storage::LocalState& s) -> Result<dispatch::ChangeOutcome<std::vector<PlanSegmentDto>>> {
            // Colours are checked before the segment is looked at.
            FaceColors colors;
            if (typed.negative) colors.negative = VANTAREL_TRY(rules::validate_hex_color(*typed.negative));
            if (typed.positive) colors.positive = VANTAREL_TRY(rules::validate_hex_color(*typed.positive));
            auto painted = VANTAREL_TRY(storage::run_in_deferred_transaction(
                *s.database, [&](Connection& connection) { return paint_run(connection, id, colors); }));
            // Every segment of the run is written, even one that had the colour already.
            return dispatch::changed(std::move(painted));
        });
}

}  // namespace

Outcome update_straight_wall_color(CommandCall& call, std::string id, records::DoorSide side, std::string color) {
    FaceColors typed;
    (side == records::DoorSide::Negative ? typed.negative : typed.positive) = std::move(color);
    return dispatch::answer(change_wall_colors(*call.local_access->state, "Change wall color", id, typed));
}

Outcome update_straight_wall_colors(CommandCall& call, std::string id, std::string negative, std::string positive) {
    return dispatch::answer(change_wall_colors(*call.local_access->state, "Change wall colors", id,
                                               FaceColors{std::move(negative), std::move(positive)}));
}

}  // namespace vantarel::commands
