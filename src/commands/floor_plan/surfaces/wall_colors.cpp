// Colouring one or both faces of a whole straight wall as one undoable change.

#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "commands/floor_plan/surfaces/straight_wall_run.hpp"
#include "commands/floor_plan/surfaces/surface_commands.hpp"
#include "commands/floor_plan/surfaces/surface_storage.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/database/validation.hpp"

namespace vantarel::commands {
namespace {

using records::PlanSegmentDto;
using storage::Connection;
using surfaces::kSegmentRowSelect;
using surfaces::sql;

// The colours for the two faces; a face without one keeps its colour.
struct FaceColors {
    std::optional<std::string> negative;
    std::optional<std::string> positive;
};

Result<std::vector<PlanSegmentDto>> read_segments(Connection& connection, const std::string& query,
                                                  auto&&... parameters) {
    auto statement = VANTAREL_TRY(sql(connection.prepare(query)));
    int index = 0;
    (statement.bind(++index, parameters), ...);
    return storage::decode_all_rows(statement, storage::decode_plan_segment_row);
}

std::string_view face_update_sql(const FaceColors& colors) {
    if (colors.negative && colors.positive)
        return "UPDATE plan_segments SET negative_color = ?, positive_color = ?, revision = revision + 1, "
               "updated_at = ? WHERE id = ?";
    if (colors.negative)
        return "UPDATE plan_segments SET negative_color = ?, revision = revision + 1, updated_at = ? WHERE id = ?";
    return "UPDATE plan_segments SET positive_color = ?, revision = revision + 1, updated_at = ? WHERE id = ?";
}

// Writes the colours to every segment of the run of `id` (an outer-wall face is no wall of the plan)
// and answers the run's segments as stored afterwards, in storage order.
Result<std::vector<PlanSegmentDto>> paint_run(Connection& connection, const std::string& id, const FaceColors& colors) {
    auto starts = VANTAREL_TRY(
        read_segments(connection, std::string(kSegmentRowSelect) + " WHERE id = ? AND boundary_side IS NULL", id));
    if (starts.empty()) return Unexpected(CoreError(ErrorKind::PlanElementNotFound));
    const PlanSegmentDto& start = starts.front();

    const bool horizontal = start.orientation == records::PlanSegmentOrientation::Horizontal;
    const std::string line_query =
        std::string(kSegmentRowSelect) + " WHERE room_id = ? AND boundary_side IS NULL" +
        (horizontal ? " AND orientation = 'horizontal' AND grid_z = ?" : " AND orientation = 'vertical' AND grid_x = ?");
    const auto line = VANTAREL_TRY(
        read_segments(connection, line_query, std::string_view(start.room_id), horizontal ? start.grid_z : start.grid_x));
    const std::unordered_set<std::string> run = collect_straight_wall_run(start, line);

    const std::int64_t now = storage::now_unix_millis();
    auto update = VANTAREL_TRY(sql(connection.prepare(face_update_sql(colors))));
    for (const std::string& member : run) {
        int index = 0;
        if (colors.negative) update.bind(++index, std::string_view(*colors.negative));
        if (colors.positive) update.bind(++index, std::string_view(*colors.positive));
        update.bind(index + 1, now);
        update.bind(index + 2, std::string_view(member));
        VANTAREL_TRY(sql(update.run()));
        VANTAREL_TRY(sql(update.reset()));
    }

    auto world = VANTAREL_TRY(
        read_segments(connection, std::string(kSegmentRowSelect) + " WHERE room_id = ?", std::string_view(start.room_id)));
    std::vector<PlanSegmentDto> painted;
    painted.reserve(run.size());
    for (PlanSegmentDto& segment : world)
        if (run.contains(segment.id)) painted.push_back(std::move(segment));
    return painted;
}

Result<std::vector<PlanSegmentDto>> change_wall_colors(const storage::LocalState& state, std::string_view label,
                                                       const std::string& id, const FaceColors& typed) {
    return dispatch::run_undoable_change(
        state, label, [&](const storage::LocalState& s) -> Result<dispatch::ChangeOutcome<std::vector<PlanSegmentDto>>> {
            // Colours are checked before the segment is looked at.
            FaceColors colors;
            if (typed.negative) colors.negative = VANTAREL_TRY(storage::validate_hex_color(*typed.negative));
            if (typed.positive) colors.positive = VANTAREL_TRY(storage::validate_hex_color(*typed.positive));
            auto painted = VANTAREL_TRY(storage::run_in_deferred_transaction(
                *s.database, [&](Connection& connection) { return paint_run(connection, id, colors); }));
            // Every segment of the run is written, even one that had the colour already.
            return dispatch::changed(std::move(painted));
        });
}

}  // namespace

Outcome update_straight_wall_color(CommandCall& call) {
    auto id = VANTAREL_TRY(call.argument<std::string>("id"));
    const records::DoorSide side = VANTAREL_TRY(call.argument<records::DoorSide>("side"));
    auto color = VANTAREL_TRY(call.argument<std::string>("color"));
    FaceColors typed;
    (side == records::DoorSide::Negative ? typed.negative : typed.positive) = std::move(color);
    return dispatch::answer(change_wall_colors(*call.local_access->state, "Change wall color", id, typed));
}

Outcome update_straight_wall_colors(CommandCall& call) {
    auto id = VANTAREL_TRY(call.argument<std::string>("id"));
    auto negative = VANTAREL_TRY(call.argument<std::string>("negativeColor"));
    auto positive = VANTAREL_TRY(call.argument<std::string>("positiveColor"));
    return dispatch::answer(change_wall_colors(*call.local_access->state, "Change wall colors", id,
                                               FaceColors{std::move(negative), std::move(positive)}));
}

}  // namespace vantarel::commands
