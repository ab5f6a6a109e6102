// Ceiling lights: each hangs over one grid point of its world, one per point and at most 14 per world.
// Nothing else on the floor plan is in a light's way.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "commands/floor_plan/elements/element_commands.hpp"
#include "commands/floor_plan/elements/element_storage.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "rules/plan_elements.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/database/validation.hpp"
#include "util/uuid.hpp"

namespace vantarel::commands {
namespace {

using elements::Connection;
using elements::sql;
using records::PlanLightDto;
using rules::GridPoint;

Result<PlanLightDto> hang_light(Connection& c, const std::string& room_id, GridPoint point) {
    // The interface names only worlds it was given, so a world that is not there is damaged data.
    const auto room = VANTAREL_TRY(elements::read_room_size(c, room_id));
    if (!room) return fail(ErrorKind::CorruptData);
    VANTAREL_TRY(rules::check_light_point(point, *room));

    auto count = VANTAREL_TRY(sql(c.prepare("SELECT COUNT(*) FROM plan_lights WHERE room_id = ?")));
    count.bind(1, std::string_view(room_id));
    VANTAREL_TRY(sql(count.step()));
    const std::int64_t lights = VANTAREL_TRY(storage::RowColumns(count).int64(count.column_name(0)));
    VANTAREL_TRY(rules::check_light_count(lights));

    PlanLightDto light{util::Uuid::new_v7().to_string(), room_id, point.x, point.z, 1};
    const std::int64_t now = storage::now_unix_millis();
    auto insert = VANTAREL_TRY(sql(c.prepare(
        "INSERT INTO plan_lights (id, room_id, grid_x, grid_z, revision, created_at, updated_at) "
        "VALUES (?, ?, ?, ?, 1, ?, ?)")));
    insert.bind(1, std::string_view(light.id))
        .bind(2, std::string_view(room_id))
        .bind(3, point.x)
        .bind(4, point.z)
        .bind(5, now)
        .bind(6, now);
    if (auto ran = insert.run(); !ran) {
        // Another light already hangs over the point.
        if (storage::is_key_clash(ran.error())) return fail(ErrorKind::PlanElementOccupied);
        return Unexpected(CoreError::database(std::move(ran).error()));
    }
    return light;
}

Result<PlanLightDto> shift_light(Connection& c, const std::string& id, GridPoint point, std::int64_t revision) {
    auto read =
        VANTAREL_TRY(sql(c.prepare("SELECT id, room_id, grid_x, grid_z, revision FROM plan_lights WHERE id = ?")));
    read.bind(1, std::string_view(id));
    if (!VANTAREL_TRY(sql(read.step()))) return fail(ErrorKind::PlanElementNotFound);
    PlanLightDto light = VANTAREL_TRY(storage::decode_plan_light_row(read));
    if (light.revision != revision) return fail(ErrorKind::RevisionConflict);

    // The light's own world holds it by a foreign key, so it is there.
    const auto room = VANTAREL_TRY(elements::read_room_size(c, light.room_id));
    if (!room) return Unexpected(CoreError::database(SqlFailure::layer("the world of a ceiling light was not found")));
    VANTAREL_TRY(rules::check_light_point(point, *room));

    // The light's own point does not count: moving it there only raises its revision.
    auto other = VANTAREL_TRY(sql(c.prepare(
        "SELECT EXISTS(SELECT 1 FROM plan_lights WHERE room_id = ? AND id <> ? AND grid_x = ? AND grid_z = ?)")));
    other.bind(1, std::string_view(light.room_id)).bind(2, std::string_view(id)).bind(3, point.x).bind(4, point.z);
    VANTAREL_TRY(sql(other.step()));
    if (VANTAREL_TRY(storage::RowColumns(other).boolean(other.column_name(0))))
        return fail(ErrorKind::PlanElementOccupied);

    auto update = VANTAREL_TRY(sql(c.prepare(
        "UPDATE plan_lights SET grid_x = ?, grid_z = ?, revision = revision + 1, updated_at = ? "
        "WHERE id = ? AND revision = ?")));
    update.bind(1, point.x)
        .bind(2, point.z)
        .bind(3, storage::now_unix_millis())
        .bind(4, std::string_view(id))
        .bind(5, revision);
    if (auto ran = update.run(); !ran) {
        if (storage::is_key_clash(ran.error())) return fail(ErrorKind::PlanElementOccupied);
        return Unexpected(CoreError::database(std::move(ran).error()));
    }
    if (c.changes() != 1) return fail(ErrorKind::RevisionConflict);
    light.grid_x = point.x;
    light.grid_z = point.z;
    light.revision = revision + 1;
    return light;
}

}  // namespace

Outcome add_plan_light(CommandCall& call) {
    auto room_id = VANTAREL_TRY(call.argument<std::string>("roomId"));
    const auto grid_x = VANTAREL_TRY(call.argument<std::int32_t>("gridX"));
    const auto grid_z = VANTAREL_TRY(call.argument<std::int32_t>("gridZ"));
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Add ceiling light",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<PlanLightDto>> {
            auto light = VANTAREL_TRY(storage::run_in_deferred_transaction(
                *state.database, [&](Connection& c) { return hang_light(c, room_id, GridPoint{grid_x, grid_z}); }));
            return dispatch::changed(std::move(light));
        }));
}

Outcome move_plan_light(CommandCall& call) {
    auto id = VANTAREL_TRY(call.argument<std::string>("id"));
    const auto grid_x = VANTAREL_TRY(call.argument<std::int32_t>("gridX"));
    const auto grid_z = VANTAREL_TRY(call.argument<std::int32_t>("gridZ"));
    const auto revision = VANTAREL_TRY(call.argument<std::int64_t>("revision"));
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

Outcome remove_plan_light(CommandCall& call) {
    auto id = VANTAREL_TRY(call.argument<std::string>("id"));
    const auto revision = VANTAREL_TRY(call.argument<std::int64_t>("revision"));
    auto erased = dispatch::run_undoable_change(
        *call.local_access->state, "Erase ceiling light",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<std::monostate>> {
            VANTAREL_TRY(elements::on_pool(*state.database, [&](Connection& c) {
                return elements::erase_by_revision(c, elements::kPlanLightsTable, id, revision);
            }));
            return dispatch::changed(std::monostate{});
        });
    if (!erased) return dispatch::answer(Result<void>(Unexpected(std::move(erased).error())));
    return dispatch::answer(Result<void>());
}

}  // namespace vantarel::commands
