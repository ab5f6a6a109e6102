/*
 * Keeps the ceiling lights in `plan_lights`, at most one per grid point of a world. A caller can
 * ask beforehand whether a point is taken, but inserts and moves also turn a key clash in the
 * table into PlanElementOccupied. Moves and single erases act only on the revision they are given;
 * the copy and the removal work on a whole world.
 */
#include "storage/floor_plan/floor_plan.hpp"

#include "storage/database/database.hpp"
#include "storage/database/revision_update.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/floor_plan/element_erase.hpp"

namespace vantarel::storage {

Result<std::int64_t> count_plan_lights(Connection& c, std::string_view room_id) {
    auto count = VANTAREL_TRY(prepare(c, "SELECT COUNT(*) FROM plan_lights WHERE room_id = ?"));
    count.bind(1, room_id);
    // A COUNT without grouping yields one row even for an empty world, so whether a row came is
    // not tested; only a failure matters.
    VANTAREL_TRY(step(count));
    // The count has no alias, so its column name is asked from the statement itself.
    return RowColumns(count).int64(count.column_name(0));
}

Result<std::optional<records::PlanLightDto>> find_plan_light(Connection& c, std::string_view id) {
    auto read = VANTAREL_TRY(prepare(c, "SELECT id, room_id, grid_x, grid_z, revision FROM plan_lights WHERE id = ?"));
    read.bind(1, id);
    if (!VANTAREL_TRY(step(read))) return std::optional<records::PlanLightDto>();
    return std::optional<records::PlanLightDto>(VANTAREL_TRY(decode_plan_light_row(read)));
}

Result<bool> plan_light_at(Connection& c, std::string_view room_id, std::string_view except_id, std::int32_t grid_x,
                           std::int32_t grid_z) {
    // Leaving out `except_id` keeps a light from blocking itself: when it is tested against the
    // point it already hangs over, the answer is false unless a different light is there. EXISTS
    // yields one row holding 0 or 1.
    auto other = VANTAREL_TRY(prepare(
        c, "SELECT EXISTS(SELECT 1 FROM plan_lights WHERE room_id = ? AND id <> ? AND grid_x = ? AND grid_z = ?)"));
    other.bind(1, room_id).bind(2, except_id).bind(3, grid_x).bind(4, grid_z);
    VANTAREL_TRY(step(other));
    return RowColumns(other).boolean(other.column_name(0));
}

Result<void> insert_plan_light(Connection& c, const records::PlanLightDto& light) {
    return insert_plan_light(c, light, now_unix_millis());
}

SqlResult<void> insert_plan_light_row(Connection& c, const records::PlanLightDto& light, std::int64_t now) {
    // Calls the connection's own `prepare`, not the free function used elsewhere here, so that the
    // engine's error reaches the caller in its original form.
    auto insert = c.prepare(
        "INSERT INTO plan_lights (id, room_id, grid_x, grid_z, revision, created_at, updated_at) VALUES (?, ?, ?, ?, "
        "1, ?, ?)");
    if (!insert) return Unexpected(std::move(insert).error());
    insert->bind(1, std::string_view(light.id))
        .bind(2, std::string_view(light.room_id))
        .bind(3, light.grid_x)
        .bind(4, light.grid_z)
        .bind(5, now)
        .bind(6, now);
    return insert->run();
}

Result<void> insert_plan_light(Connection& c, const records::PlanLightDto& light, std::int64_t now) {
    if (auto ran = insert_plan_light_row(c, light, now); !ran) {
        // Only a key clash means a taken place; every other engine failure is wrapped as a
        // Database error.
        if (is_key_clash(ran.error())) return fail(ErrorKind::PlanElementOccupied);
        return Unexpected(CoreError::database(std::move(ran).error()));
    }
    return {};
}

Result<void> move_plan_light_to(Connection& c, std::string_view id, std::int32_t grid_x, std::int32_t grid_z,
                                std::int64_t revision) {
    // The WHERE clause compares the stored revision before it is raised. A move at revision 3
    // leaves the row at 4, so a second move still holding 3 matches nothing.
    auto update = VANTAREL_TRY(prepare(c,
                                       "UPDATE plan_lights SET grid_x = ?, grid_z = ?, revision = revision + 1, "
                                       "updated_at = ? WHERE id = ? AND revision = ?"));
    update.bind(1, grid_x).bind(2, grid_z).bind(3, now_unix_millis()).bind(4, id).bind(5, revision);
    // The last argument names the error for a point that is already taken.
    return run_at_revision(c, update, ErrorKind::PlanElementOccupied);
}

Result<void> erase_plan_light(Connection& c, std::string_view id, std::int64_t revision) {
    return detail::erase_at_revision(
        c, {"DELETE FROM plan_lights WHERE id = ? AND revision = ?", "SELECT 1 FROM plan_lights WHERE id = ?"}, id,
        revision);
}

// clang-format off
Result<void> copy_world_plan_lights(Connection& c, const WorldRowsCopy& copy) {
    // `?3` is used twice, giving each copy equal created and updated times. Grid points carry over
    // unchanged, and the new world id in `?1` replaces the old one.
    return run_world_rows_copy(
        c,
        "INSERT INTO {T}.plan_lights (id, room_id, grid_x, grid_z, revision, created_at, updated_at) SELECT "
        VANTAREL_COPIED_ROW_ID("id") ", ?1, grid_x, grid_z, 1, ?3, ?3 FROM {S}.plan_lights WHERE room_id = ?2",
        copy);
}
// clang-format on

Result<std::int64_t> remove_world_plan_lights(Connection& c, std::string_view room_id) {
    auto remove = VANTAREL_TRY(prepare(c, "DELETE FROM plan_lights WHERE room_id = ?"));
    remove.bind(1, room_id);
    VANTAREL_TRY(run(remove));
    // Counts the rows of the delete just run, so no other write may come between them.
    return c.changes();
}

}  // namespace vantarel::storage
