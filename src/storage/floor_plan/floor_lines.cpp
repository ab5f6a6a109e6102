/*
 * Writes, copies and deletes rows of `floor_lines`. Single erases go through the shared revision
 * check, while removing a whole world's lines ignores revisions. Copying is done by one INSERT ...
 * SELECT, so no line passes through a record on the way.
 */
#include "storage/floor_plan/floor_plan.hpp"

#include "storage/database/database.hpp"
#include "storage/floor_plan/element_erase.hpp"

namespace vantarel::storage {

Result<void> insert_floor_line(Connection& c, const records::FloorLineDto& line) {
    // Reads the clock once and hands it on, so both time columns get the same value.
    return insert_floor_line(c, line, now_unix_millis());
}

Result<void> insert_floor_line(Connection& c, const records::FloorLineDto& line, std::int64_t now) {
    // The revision is the literal 1; whatever `line.revision` holds is not read.
    auto insert = VANTAREL_TRY(prepare(c,
                                       "INSERT INTO floor_lines (id, room_id, start_grid_x, start_grid_z, end_grid_x, "
                                       "end_grid_z, color, revision, created_at, updated_at) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, ?)"));
    insert.bind(1, std::string_view(line.id))
        .bind(2, std::string_view(line.room_id))
        .bind(3, line.start_grid_x)
        .bind(4, line.start_grid_z)
        .bind(5, line.end_grid_x)
        .bind(6, line.end_grid_z)
        .bind(7, std::string_view(line.color))
        .bind(8, now)
        .bind(9, now);
    return run(insert);
}

Result<void> erase_floor_line(Connection& c, std::string_view id, std::int64_t revision) {
    return detail::erase_at_revision(
        c, {"DELETE FROM floor_lines WHERE id = ? AND revision = ?", "SELECT 1 FROM floor_lines WHERE id = ?"}, id,
        revision);
}

Result<void> copy_world_floor_lines(Connection& c, const WorldRowsCopy& copy) {
    // `?1` is the world id written, `?2` the one the source rows are filtered by, and `?3` fills
    // both times. A line at revision 7 therefore arrives at revision 1.
    return run_world_rows_copy(
        c,
        "INSERT INTO {T}.floor_lines (id, room_id, start_grid_x, start_grid_z, end_grid_x, end_grid_z, color, "
        "revision, created_at, updated_at) SELECT " VANTAREL_COPIED_ROW_ID("id") ", ?1, start_grid_x, start_grid_z, "
        "end_grid_x, end_grid_z, color, 1, ?3, ?3 FROM {S}.floor_lines WHERE room_id = ?2",
        copy);
}

Result<std::int64_t> remove_world_floor_lines(Connection& c, std::string_view room_id) {
    auto remove = VANTAREL_TRY(prepare(c, "DELETE FROM floor_lines WHERE room_id = ?"));
    remove.bind(1, room_id);
    VANTAREL_TRY(run(remove));
    // Zero for a world without lines, which is not an error.
    return c.changes();
}

}  // namespace vantarel::storage
