/*
 * Reads and writes the rows behind storage containers and their worlds with prepared statements on
 * the caller's connection. Nothing here opens a transaction, so several calls form one change only
 * when the caller wraps them in one. Reads turn rows into records or into the placements the rules
 * work on, and a failing row ends the whole read instead of being skipped. Writes to boxes are
 * guarded by id and revision, and moving several of them takes two passes over the same list.
 */
#include "commands/containers/container_storage.hpp"

#include <string>
#include <utility>

#include "json/describe.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/database/validation.hpp"

namespace vantarel::commands::containers {
namespace {

// Shared by the single and the per-world query, so both hand the same columns to the decoder. The
// trailing space matters, because the WHERE clause is appended directly.
constexpr std::string_view kContainerColumns =
    "SELECT id, room_id, kind, grid_x, grid_z, rotation_quarter_turns, revision FROM cabinets ";

// The one UPDATE of a box row that must change exactly that row at the revision it was read with.
Result<void> run_guarded_box_update(Connection& c, storage::Statement& update) {
    VANTAREL_TRY(storage::run(update));
    // The count belongs to the latest write on this connection, so it has to be read before
    // another statement runs. Zero means that no row had both the id and the revision.
    if (c.changes() != 1) return fail(ErrorKind::RevisionConflict);
    return {};
}

}  // namespace

Result<records::StorageContainerDto> load_container(Connection& c, std::string_view id) {
    auto row = VANTAREL_TRY(sql(c.prepare(std::string(kContainerColumns) + "WHERE id = ?")));
    row.bind(1, id);
    if (!VANTAREL_TRY(sql(row.step()))) return fail(ErrorKind::PlanElementNotFound);
    return storage::decode_storage_container_row(row);
}

Result<rules::RoomSize> load_referenced_room_size(Connection& c, std::string_view room_id) {
    auto row = VANTAREL_TRY(sql(c.prepare("SELECT grid_width, grid_depth FROM rooms WHERE id = ?")));
    row.bind(1, room_id);
    if (!VANTAREL_TRY(sql(row.step())))
        return Unexpected(CoreError::database(SqlFailure::layer("the world of a stored row was not found")));
    rules::RoomSize size;
    size.width = VANTAREL_TRY(storage::read_i32_column(row, "grid_width"));
    size.depth = VANTAREL_TRY(storage::read_i32_column(row, "grid_depth"));
    return size;
}

Result<std::vector<RoomBoxPlacement>> load_room_box_placements(Connection& c, std::string_view room_id) {
    auto rows = VANTAREL_TRY(sql(c.prepare(
        "SELECT id, size_preset, grid_x, grid_y, grid_z, rotation_quarter_turns FROM boxes WHERE room_id = ?")));
    rows.bind(1, room_id);
    std::vector<RoomBoxPlacement> boxes;
    while (VANTAREL_TRY(sql(rows.step()))) {
        // Columns are taken by position, so indexes 0 to 5 must follow the order of the SELECT
        // list.
        const rules::BoxRowColumns row{rows.column_text(0), rows.column_text(1), rows.column_int64(2),
                                       rows.column_int64(3), rows.column_int64(4), rows.column_int64(5)};
        // A row that cannot be converted fails the load. Leaving it out would make its cell look
        // free to the placement rules.
        boxes.push_back({*row.id, VANTAREL_TRY(rules::box_placement_from_row(row))});
    }
    return boxes;
}

Result<std::vector<records::BoxDto>> load_room_boxes(Connection& c, std::string_view room_id) {
    // The box's own label wins and the source's display name fills in when the label is NULL; an
    // empty label is not NULL and would be shown as it is. The inner join returns only boxes that
    // have a source row.
    auto rows = VANTAREL_TRY(sql(c.prepare(
        "SELECT b.id, b.room_id, COALESCE(b.label_override, f.display_name) AS name, b.color, b.size_preset, "
        "b.grid_x, b.grid_y, b.grid_z, b.rotation_quarter_turns, b.revision, f.status, f.source_kind, f.managed, "
        "f.sync_new_count FROM boxes b JOIN folder_sources f ON f.id = b.folder_source_id WHERE b.room_id = ?")));
    rows.bind(1, room_id);
    return storage::decode_all_rows(rows, storage::decode_box_row);
}

Result<std::vector<rules::PlanSegmentPlacement>> load_room_segments(Connection& c, std::string_view room_id) {
    auto rows =
        VANTAREL_TRY(sql(c.prepare("SELECT grid_x, grid_z, orientation, span FROM plan_segments WHERE room_id = ?")));
    rows.bind(1, room_id);
    std::vector<rules::PlanSegmentPlacement> segments;
    while (VANTAREL_TRY(sql(rows.step()))) {
        // The struct starts with the orientation, which is third in the SELECT, hence index 2
        // before 0, 1 and 3.
        const rules::SegmentRowColumns row{rows.column_text(2), rows.column_int64(0), rows.column_int64(1),
                                           rows.column_int64(3)};
        segments.push_back(VANTAREL_TRY(rules::segment_placement_from_row(row)));
    }
    return segments;
}

Result<std::vector<records::StorageContainerDto>> load_room_containers(Connection& c, std::string_view room_id,
                                                                      std::optional<std::string_view> except_id) {
    // The second placeholder exists only when a container is left out, so the bind below has to
    // follow the same condition.
    auto rows = VANTAREL_TRY(sql(c.prepare(std::string(kContainerColumns) + "WHERE room_id = ?" +
                                           (except_id ? " AND id <> ?" : ""))));
    rows.bind(1, room_id);
    if (except_id) rows.bind(2, *except_id);
    return storage::decode_all_rows(rows, storage::decode_storage_container_row);
}

Result<void> insert_container(Connection& c, const records::StorageContainerDto& container, std::int64_t now) {
    // Revision 1 is written into the statement, and the revision inside the container record is
    // not used. The two time columns both receive now.
    auto insert = VANTAREL_TRY(sql(c.prepare(
        "INSERT INTO cabinets (id, room_id, kind, grid_x, grid_z, rotation_quarter_turns, revision, created_at, "
        "updated_at) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?)")));
    insert.bind(1, container.id).bind(2, container.room_id).bind(3, json::wire_name(container.kind));
    insert.bind(4, container.grid_x).bind(5, container.grid_z).bind(6, container.rotation_quarter_turns);
    insert.bind(7, now).bind(8, now);
    return storage::run(insert);
}

// Must run inside a transaction, since a failure between the passes would otherwise leave boxes
// parked off the grid. A box listed twice fails: its first placing raises the revision, so the
// second finds no matching row.
Result<void> move_boxes(Connection& c, std::span<const BoxMove> moves, std::int64_t now) {
    // Parking keeps the level, revision and update time: only the final write is the change.
    auto park = VANTAREL_TRY(sql(c.prepare("UPDATE boxes SET grid_x = ?, grid_z = ? WHERE id = ? AND revision = ?")));
    for (std::size_t i = 0; i < moves.size(); ++i) {
        // A statement that has been stepped must be reset before it can take new values.
        VANTAREL_TRY(sql(park.reset()));
        // Each box gets its own negative column. If boxes at (2,3) and (4,3) trade cells, they
        // wait at (-1,-1) and (-2,-1). The index is cast to a signed type before the minus,
        // because negating an unsigned value would wrap to a huge number.
        park.bind(1, -static_cast<std::int64_t>(i + 1)).bind(2, -1).bind(3, moves[i].id);
        park.bind(4, moves[i].stored_revision);
        VANTAREL_TRY(run_guarded_box_update(c, park));
    }
    auto place = VANTAREL_TRY(sql(c.prepare(
        "UPDATE boxes SET grid_x = ?, grid_y = ?, grid_z = ?, rotation_quarter_turns = ?, revision = revision + 1, "
        "updated_at = ? WHERE id = ? AND revision = ?")));
    // Starts only after all boxes are parked, so no target cell is still taken by a box of this
    // list. The stored revision still matches because parking did not raise it.
    for (const BoxMove& move : moves) {
        VANTAREL_TRY(sql(place.reset()));
        place.bind(1, move.to.grid_x).bind(2, move.to.grid_y).bind(3, move.to.grid_z);
        place.bind(4, move.to.rotation_quarter_turns).bind(5, now).bind(6, move.id).bind(7, move.stored_revision);
        VANTAREL_TRY(run_guarded_box_update(c, place));
    }
    return {};
}

}  // namespace vantarel::commands::containers
