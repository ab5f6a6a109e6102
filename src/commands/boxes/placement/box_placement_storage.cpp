/*
 * Reads a box and its surroundings from the database so that a placement can be judged against
 * them. One query yields the box together with its room's size; that room id and size can then be
 * handed to the second function, which collects the other boxes, plan segments and containers into
 * one floor. Both work on the caller's connection and begin no transaction themselves, so the two
 * reads agree only if the caller holds one around them.
 */
#include "commands/boxes/placement/box_placement_storage.hpp"

#include <string>

#include "storage/database/row_decoding.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/database/validation.hpp"

namespace vantarel::commands::placement {

using storage::sql;

Result<StoredBox> load_stored_box(storage::Connection& c, std::string_view box_id) {
    // Inner joins: a box whose source or room row is absent gives no row and ends as NotFound. The
    // name falls back to the source's display name only when the override is NULL; an empty
    // override stays empty.
    auto row = VANTAREL_TRY(sql(c.prepare(
        "SELECT b.id, b.room_id, COALESCE(b.label_override, f.display_name) AS name, b.color, b.size_preset, "
        "b.grid_x, b.grid_y, b.grid_z, b.rotation_quarter_turns, b.revision, f.id AS source_id, f.status, "
        "f.source_kind, f.managed, f.sync_new_count, r.grid_width, r.grid_depth "
        "FROM boxes b JOIN folder_sources f ON f.id = b.folder_source_id JOIN rooms r ON r.id = b.room_id "
        "WHERE b.id = ?")));
    row.bind(1, box_id);
    if (!VANTAREL_TRY(sql(row.step()))) return fail(ErrorKind::NotFound);
    StoredBox stored;
    stored.box = VANTAREL_TRY(storage::decode_box_row(row));
    stored.source_id = VANTAREL_TRY(storage::RowColumns(row).text("source_id"));
    stored.room.width = VANTAREL_TRY(storage::read_i32_column(row, "grid_width"));
    stored.room.depth = VANTAREL_TRY(storage::read_i32_column(row, "grid_depth"));
    return stored;
}

// `size` is taken as given and the room itself is not looked up, so an unknown room id yields
// empty lists, not NotFound.
Result<storage::WorldFloor> load_room_floor_except(storage::Connection& c, std::string_view room_id,
                                                   rules::RoomSize size, std::string_view excluded_box_id) {
    storage::WorldFloor floor;
    floor.size = size;
    // The excluded box is left out so that it isn't measured against its own stored row.
    auto boxes = VANTAREL_TRY(sql(c.prepare(
        "SELECT size_preset, grid_x, grid_y, grid_z, rotation_quarter_turns FROM boxes WHERE room_id = ? AND id <> ?")));
    boxes.bind(1, room_id).bind(2, excluded_box_id);
    while (VANTAREL_TRY(sql(boxes.step()))) {
        // Columns are read by position, so index 0 is size_preset and 4 the rotation; reordering
        // the SELECT means changing these too.
        const rules::BoxRowColumns row{std::string("box"), boxes.column_text(0), boxes.column_int64(1),
                                       boxes.column_int64(2), boxes.column_int64(3), boxes.column_int64(4)};
        // One row that fails to decode fails the whole load, so a partly filled floor is never
        // returned.
        floor.boxes.push_back(VANTAREL_TRY(rules::box_placement_from_row(row)));
    }
    auto segments =
        VANTAREL_TRY(sql(c.prepare("SELECT orientation, grid_x, grid_z, span FROM plan_segments WHERE room_id = ?")));
    segments.bind(1, room_id);
    while (VANTAREL_TRY(sql(segments.step()))) {
        const rules::SegmentRowColumns row{segments.column_text(0), segments.column_int64(1), segments.column_int64(2),
                                           segments.column_int64(3)};
        floor.segments.push_back(VANTAREL_TRY(rules::segment_placement_from_row(row)));
    }
    auto containers = VANTAREL_TRY(sql(c.prepare(
        "SELECT id, room_id, kind, grid_x, grid_z, rotation_quarter_turns, revision FROM cabinets WHERE room_id = ?")));
    containers.bind(1, room_id);
    floor.containers = VANTAREL_TRY(storage::decode_all_rows(containers, storage::decode_storage_container_row));
    return floor;
}

}  // namespace vantarel::commands::placement
