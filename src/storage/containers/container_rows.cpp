/*
 * Holds the SQL for `cabinets` rows, from single reads and guarded changes to copying or deleting
 * a whole world's containers. Reads share one column list and one decoder, so a new column has to
 * reach both, as well as the insert and the copy. Changes to a seen container put its revision in
 * the WHERE clause, so the check and the write are one statement.
 */
#include "storage/containers/container_rows.hpp"

#include <string>

#include "json/describe.hpp"
#include "storage/database/database.hpp"
#include "storage/database/revision_update.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/floor_plan/floor_plan.hpp"

namespace vantarel::storage {
namespace {

// The tail is pasted in as SQL, so values belong in its placeholders and are bound by the caller.
std::string container_query(std::string_view tail) {
    std::string text = "SELECT ";
    text += kContainerColumns;
    text += " FROM cabinets ";
    text += tail;
    return text;
}

}  // namespace

// The first column that fails to decode ends the call, so no half-filled container is returned.
Result<records::StorageContainerDto> decode_storage_container_row(const Statement& row) {
    const RowColumns c(row);
    records::StorageContainerDto s;
    s.id = VANTAREL_TRY(c.text("id"));
    s.room_id = VANTAREL_TRY(c.text("room_id"));
    s.kind = VANTAREL_TRY(c.enumerated<records::StorageContainerKind>("kind"));
    s.grid_x = VANTAREL_TRY(c.int32("grid_x"));
    s.grid_z = VANTAREL_TRY(c.int32("grid_z"));
    s.rotation_quarter_turns = VANTAREL_TRY(c.int32("rotation_quarter_turns"));
    s.revision = VANTAREL_TRY(c.int64("revision"));
    return s;
}

Result<records::StorageContainerDto> read_container(Connection& c, std::string_view id) {
    auto row = VANTAREL_TRY(prepare(c, container_query("WHERE id = ?")));
    row.bind(1, id);
    // Step must come first: it makes the row current for the decoder, and false means that no row
    // matched.
    if (!VANTAREL_TRY(step(row))) return fail(ErrorKind::PlanElementNotFound);
    return decode_storage_container_row(row);
}

Result<std::vector<records::StorageContainerDto>> list_world_containers(Connection& c, std::string_view world_id,
                                                                        std::optional<std::string_view> except_id) {
    auto rows =
        VANTAREL_TRY(prepare(c, container_query(except_id ? "WHERE room_id = ? AND id <> ?" : "WHERE room_id = ?")));
    rows.bind(1, world_id);
    // The second placeholder exists only in the longer query; binding it in the other would be an
    // out-of-range error that fails the first step.
    if (except_id) rows.bind(2, *except_id);
    return decode_all_rows(rows, decode_storage_container_row);
}

// The revision in `container` is ignored, since the SQL writes 1 itself.
Result<void> insert_container_row(Connection& c, const records::StorageContainerDto& container, std::int64_t now) {
    auto insert = VANTAREL_TRY(prepare(
        c,
        "INSERT INTO cabinets (id, room_id, kind, grid_x, grid_z, rotation_quarter_turns, revision, created_at, "
        "updated_at) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?)"));
    insert.bind(1, container.id).bind(2, container.room_id).bind(3, json::wire_name(container.kind));
    insert.bind(4, container.grid_x).bind(5, container.grid_z).bind(6, container.rotation_quarter_turns);
    insert.bind(7, now).bind(8, now);
    return run(insert);
}

// With revision 4 stored, a move naming 4 leaves 5; a second move still naming 4 then matches no
// row.
Result<void> move_container_at_revision(Connection& c, std::string_view id, std::int64_t revision, std::int32_t grid_x,
                                        std::int32_t grid_z, std::int32_t rotation_quarter_turns, std::int64_t now) {
    auto update = VANTAREL_TRY(
        prepare(c,
                "UPDATE cabinets SET grid_x = ?, grid_z = ?, rotation_quarter_turns = ?, revision = revision + 1, "
                "updated_at = ? WHERE id = ? AND revision = ?"));
    update.bind(1, grid_x).bind(2, grid_z).bind(3, rotation_quarter_turns).bind(4, now).bind(5, id).bind(6, revision);
    return run_at_revision(c, update);
}

Result<void> remove_container_at_revision(Connection& c, std::string_view id, std::int64_t revision) {
    auto erase = VANTAREL_TRY(prepare(c, "DELETE FROM cabinets WHERE id = ? AND revision = ?"));
    erase.bind(1, id).bind(2, revision);
    return run_at_revision(c, erase);
}

// ?1 is the new world, ?2 the copied one and ?3 the time used for both timestamps. Kind, cell and
// rotation carry over unchanged, while the revision starts again at 1.
Result<void> copy_world_containers(Connection& c, const WorldRowsCopy& copy) {
    return run_world_rows_copy(
        c,
        "INSERT INTO {T}.cabinets (id, room_id, kind, grid_x, grid_z, rotation_quarter_turns, revision, created_at, "
        "updated_at) SELECT " VANTAREL_COPIED_ROW_ID("id") ", ?1, kind, grid_x, grid_z, rotation_quarter_turns, 1, "
        "?3, ?3 FROM {S}.cabinets WHERE room_id = ?2",
        copy);
}

Result<void> remove_world_containers(Connection& c, std::string_view world_id, const WorldRowsIn& in) {
    // A schema name cannot be a bound parameter, so it is joined into the text and must be a valid
    // identifier; the world id is still bound.
    auto erase = VANTAREL_TRY(prepare(c, "DELETE FROM " + std::string(in.schema) + ".cabinets WHERE room_id = ?"));
    erase.bind(1, world_id);
    return run(erase);
}

}  // namespace vantarel::storage
