// Ceiling lights: each hangs over one grid point of its world, one per point and at most 14 per world.
// Nothing else on the floor plan is in a light's way.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "commands/floor_plan/elements/element_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "rules/plan_elements.hpp"
#include "storage/database/database.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "util/uuid.hpp"

namespace vantarel::commands {
namespace {

using records::PlanLightDto;
using rules::GridPoint;
using storage::Connection;

Result<PlanLightDto> hang_light(Connection& c, const std::string& room_id, GridPoint point) {
    // The interface names only worlds it was given, so a world that is not there is damaged data.
    const auto room = VANTAREL_TRY(storage::read_room_size(c, room_id));
    if (!room) return fail(ErrorKind::CorruptData);
    VANTAREL_TRY(rules::check_light_point(point, *room));
    VANTAREL_TRY(rules::check_light_count(VANTAREL_TRY(storage::count_plan_lights(c, room_id))));

    PlanLightDto light{util::Uuid::new_v7().to_string(), room_id, point.x, point.z, 1};
    // Another light may already hang over the point: PlanElementOccupied.
    VANTAREL_TRY(storage::insert_plan_light(c, light));
    return light;
}

Result<PlanLightDto> shift_light(Connection& c, const std::string& id, GridPoint point, std::int64_t revision) {
    auto found = VANTAREL_TRY(storage::find_plan_light(c, id));
    if (!found) return fail(ErrorKind::PlanElementNotFound);
    PlanLightDto light = std::move(*found);
    if (light.revision != revision) return fail(ErrorKind::RevisionConflict);

    // The light's own world holds it by a foreign key, so it is there.
    const auto room = VANTAREL_TRY(storage::read_room_size(c, light.room_id));
    if (!room) return Unexpected(CoreError::database(SqlFailure::layer("the world of a ceiling light was not found")));
    VANTAREL_TRY(rules::check_light_point(point, *room));

    // The light's own point does not count: moving it there only raises its revision.
    if (VANTAREL_TRY(storage::plan_light_at(c, light.room_id, id, point.x, point.z)))
        return fail(ErrorKind::PlanElementOccupied);
    VANTAREL_TRY(storage::move_plan_light_to(c, id, point.x, point.z, revision));
    light.grid_x = point.x;
    light.grid_z = point.z;
    light.revision = revision + 1;
    return light;
}

}  // namespace

Outcome add_plan_light(CommandCall& call, std::string room_id, std::int32_t grid_x, std::int32_t grid_z) {
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Add ceiling light",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<PlanLightDto>> {
            auto light = VANTAREL_TRY(storage::run_in_deferred_transaction(*state.database, [&](Connection& c) {
                return hang_light(c, room_id, GridPoint{grid_x, grid_z});
            }));
            return dispatch::changed(std::move(light));
        }));
}

Outcome move_plan_light(CommandCall& call, std::string id, std::int32_t grid_x, std::int32_t grid_z,
                        std::int64_t revision) {
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Move ceiling light",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<PlanLightDto>> {
            auto light = VANTAREL_TRY(storage::run_in_deferred_transaction(*state.database, [&](Connection& c) {
                return shift_light(c, id, GridPoint{grid_x, grid_z}, revision);
            }));
            // Moving a light onto its own point still raises its revision: a change like any other.
            return dispatch::changed(std::move(light));
        }));
}

Outcome remove_plan_light(CommandCall& call, std::string id, std::int64_t revision) {
    return dispatch::answer_without_value(dispatch::run_undoable_change(
        *call.local_access->state, "Erase ceiling light",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<std::monostate>> {
            VANTAREL_TRY(storage::run_on_pool(
                *state.database, [&](Connection& c) { return storage::erase_plan_light(c, id, revision); }));
            return dispatch::changed(std::monostate{});
        }));
}

}  // namespace vantarel::commands
