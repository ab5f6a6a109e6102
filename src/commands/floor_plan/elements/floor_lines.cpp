// Lines painted on the floor between two grid points, in any direction. They are drawn and erased,
// never edited, and nothing else on the floor plan is in their way.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "commands/floor_plan/elements/element_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "rules/plan_elements.hpp"
#include "rules/user_text.hpp"
#include "storage/database/database.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "util/uuid.hpp"

namespace vantarel::commands {
namespace {

using records::FloorLineDto;
using rules::GridPoint;
using storage::Connection;

struct LineRequest {
    std::string room_id;
    GridPoint start;
    GridPoint end;
    std::string color;
};

// Every test comes before the one insert, so a refused line has written nothing.
Result<FloorLineDto> paint_line(Connection& c, const LineRequest& request) {
    // The interface names only worlds it was given, so a world that is not there is damaged data.
    const auto room = VANTAREL_TRY(storage::read_room_size(c, request.room_id));
    if (!room) return fail(ErrorKind::CorruptData);
    VANTAREL_TRY(rules::check_floor_line(request.start, request.end, *room));
    std::string color = VANTAREL_TRY(rules::validate_hex_color(request.color));

    FloorLineDto line{util::Uuid::new_v7().to_string(),
                      request.room_id,
                      request.start.x,
                      request.start.z,
                      request.end.x,
                      request.end.z,
                      std::move(color),
                      1};
    VANTAREL_TRY(storage::insert_floor_line(c, line));
    return line;
}

}  // namespace

Outcome add_floor_line(CommandCall& call, std::string room_id, std::int32_t start_grid_x, std::int32_t start_grid_z,
                       std::int32_t end_grid_x, std::int32_t end_grid_z, std::string color) {
    LineRequest request;
    request.room_id = std::move(room_id);
    request.start.x = start_grid_x;
    request.start.z = start_grid_z;
    request.end.x = end_grid_x;
    request.end.z = end_grid_z;
    request.color = std::move(color);
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Draw floor line",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<FloorLineDto>> {
            auto line = VANTAREL_TRY(
                storage::run_on_pool(*state.database, [&](Connection& c) { return paint_line(c, request); }));
            return dispatch::changed(std::move(line));
        }));
}

Outcome remove_floor_line(CommandCall& call, std::string id, std::int64_t revision) {
    return dispatch::answer_without_value(dispatch::run_undoable_change(
        *call.local_access->state, "Erase floor line",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<std::monostate>> {
            VANTAREL_TRY(storage::run_on_pool(
                *state.database, [&](Connection& c) { return storage::erase_floor_line(c, id, revision); }));
            return dispatch::changed(std::monostate{});
        }));
}

}  // namespace vantarel::commands
