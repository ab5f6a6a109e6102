/*
 * Holds the SQL for box rows: reading them, writing them and shifting them between cells, worlds
 * and sources. Reads of whole boxes share box_query and decode_box_row, so one column list serves
 * them; the placement listings select fewer columns and go through box_placement_from_row. Updates
 * that must not overwrite a newer change name the expected revision in their WHERE clause, so an
 * outdated one matches no row. No function here begins or commits a transaction, so grouping
 * several calls is up to the caller.
 */
#include "storage/boxes/boxes.hpp"

#include <utility>

#include "json/describe.hpp"
#include "storage/database/database.hpp"
#include "storage/database/revision_update.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/floor_plan/floor_plan.hpp"

namespace vantarel::storage {
namespace {

// The pieces are joined without added separators, so extra_columns starts with a comma and tail
// with a keyword such as WHERE. The aliases b and f used by callers come from kBoxSource.
std::string box_query(std::string_view extra_columns, std::string_view tail) {
    std::string text = "SELECT ";
    text += kBoxColumns;
    text += extra_columns;
    text += kBoxSource;
    text += tail;
    return text;
}

}  // namespace

Result<records::BoxDto> decode_box_row(const Statement& row) {
    const RowColumns c(row);
    records::BoxDto b;
    b.id = VANTAREL_TRY(c.text("id"));
    b.room_id = VANTAREL_TRY(c.text("room_id"));
    b.name = VANTAREL_TRY(c.text("name"));
    b.color = VANTAREL_TRY(c.text("color"));
    b.size = VANTAREL_TRY(c.enumerated<records::BoxSize>("size_preset"));
    b.grid_x = VANTAREL_TRY(c.int32("grid_x"));
    b.grid_y = VANTAREL_TRY(c.int32("grid_y"));
    b.grid_z = VANTAREL_TRY(c.int32("grid_z"));
    b.rotation_quarter_turns = VANTAREL_TRY(c.int32("rotation_quarter_turns"));
    b.revision = VANTAREL_TRY(c.int64("revision"));
    b.status = VANTAREL_TRY(c.enumerated<records::SourceStatus>("status"));
    b.source_kind = VANTAREL_TRY(c.enumerated<records::SourceKind>("source_kind"));
    b.managed = VANTAREL_TRY(c.boolean("managed"));
    const std::int64_t new_items = VANTAREL_TRY(c.int64("sync_new_count"));
    // Checked before the cast to unsigned, where -1 would turn into 18446744073709551615 new
    // items.
    if (new_items < 0) return Unexpected(CoreError(ErrorKind::CorruptData));
    b.new_item_count = static_cast<std::uint64_t>(new_items);
    return b;
}

Result<records::BoxDto> read_box(Connection& c, std::string_view box_id) {
    auto row = VANTAREL_TRY(prepare(c, box_query("", "WHERE b.id = ?")));
    row.bind(1, box_id);
    if (!VANTAREL_TRY(step(row))) return fail(ErrorKind::NotFound);
    return decode_box_row(row);
}

// Reads the box together with its room's size in one query. The inner join on rooms means a box
// whose room row is gone also answers NotFound.
Result<StoredBox> read_stored_box(Connection& c, std::string_view box_id) {
    auto row = VANTAREL_TRY(prepare(c, box_query(", f.id AS source_id, r.grid_width, r.grid_depth",
                                                 "JOIN rooms r ON r.id = b.room_id WHERE b.id = ?")));
    row.bind(1, box_id);
    if (!VANTAREL_TRY(step(row))) return fail(ErrorKind::NotFound);
    StoredBox stored;
    stored.box = VANTAREL_TRY(decode_box_row(row));
    stored.source_id = VANTAREL_TRY(RowColumns(row).text("source_id"));
    stored.room.width = VANTAREL_TRY(read_i32_column(row, "grid_width"));
    stored.room.depth = VANTAREL_TRY(read_i32_column(row, "grid_depth"));
    return stored;
}

Result<std::string> read_box_source_id(Connection& c, std::string_view box_id) {
    auto select = VANTAREL_TRY(prepare(c, "SELECT folder_source_id FROM boxes WHERE id = ?"));
    select.bind(1, box_id);
    if (!VANTAREL_TRY(step(select))) return fail(ErrorKind::NotFound);
    return select.column_text(0);
}

// Changes the boxes of every world in that schema and leaves revision and updated_at alone. The
// schema name is spliced into the text because SQLite cannot bind identifiers, so it has to be a
// name the program picked.
Result<void> change_boxes_source(Connection& c, std::string_view from, std::string_view to, std::string_view schema) {
    return run_bound(c, "UPDATE " + std::string(schema) + ".boxes SET folder_source_id = ? WHERE folder_source_id = ?",
                     {to, from});
}

Result<FullBoxRow> read_full_box_row(Connection& c, std::string_view box_id) {
    auto row =
        VANTAREL_TRY(prepare(c, box_query(", f.display_name AS source_file_name, b.folder_source_id, b.label_override, "
                                          "b.portable_placement_kind, b.storage_scope",
                                          "WHERE b.id = ?")));
    row.bind(1, box_id);
    if (!VANTAREL_TRY(step(row))) return fail(ErrorKind::NotFound);
    const RowColumns cols(row);
    FullBoxRow full;
    full.box = VANTAREL_TRY(decode_box_row(row));
    full.source_display_name = VANTAREL_TRY(cols.text("source_file_name"));
    full.folder_source_id = VANTAREL_TRY(cols.text("folder_source_id"));
    full.label_override = VANTAREL_TRY(cols.optional_text("label_override"));
    full.placement_kind = VANTAREL_TRY(cols.text("portable_placement_kind"));
    full.storage_scope = VANTAREL_TRY(cols.text("storage_scope"));
    return full;
}

Result<std::vector<records::BoxDto>> list_world_boxes(Connection& c, std::string_view world_id) {
    auto rows = VANTAREL_TRY(prepare(c, box_query("", "WHERE b.room_id = ?")));
    rows.bind(1, world_id);
    return decode_all_rows(rows, decode_box_row);
}

// near narrows the listing to boxes that could reach one of the rectangles; an empty near means no
// limit. A box starts at its grid_x and grid_z and may extend kLongestBoxSide, so the search
// starts that far before the rectangle. If that side were 3, a rectangle at x 10 with width 4
// would keep grid_x 8 to 13: a box at 7 covers at most 7 to 9 and ends short of it. Shorter boxes
// that do not touch the rectangle can still be listed.
Result<std::vector<PlacedBox>> list_box_placements(Connection& c, std::string_view world_id,
                                                   std::optional<std::string_view> except_box_id,
                                                   std::span<const rules::FloorRect> near) {
    std::string text =
        "SELECT id, size_preset, grid_x, grid_y, grid_z, rotation_quarter_turns FROM boxes "
        "WHERE room_id = ?";
    if (except_box_id) text += " AND id <> ?";
    for (std::size_t i = 0; i < near.size(); ++i)
        text += std::string(i == 0 ? " AND (" : " OR ") + "(grid_x > ? AND grid_x < ? AND grid_z > ? AND grid_z < ?)";
    if (!near.empty()) text += ")";
    auto rows = VANTAREL_TRY(prepare(c, text));
    // The numbering follows the order in which the text was put together: world, then the optional
    // box, then four values for each rectangle. With an excluded box and two rectangles that makes
    // 10.
    int next = 1;
    rows.bind(next++, world_id);
    if (except_box_id) rows.bind(next++, *except_box_id);
    for (const rules::FloorRect& rect : near) {
        rows.bind(next++, rect.x - rules::kLongestBoxSide);
        rows.bind(next++, rect.x + rect.width);
        rows.bind(next++, rect.z - rules::kLongestBoxSide);
        rows.bind(next++, rect.z + rect.depth);
    }
    std::vector<PlacedBox> boxes;
    while (VANTAREL_TRY(step(rows))) {
        const rules::BoxRowColumns row{rows.column_text(0),  rows.column_text(1),  rows.column_int64(2),
                                       rows.column_int64(3), rows.column_int64(4), rows.column_int64(5)};
        boxes.push_back({*row.id, VANTAREL_TRY(rules::box_placement_from_row(row))});
    }
    return boxes;
}

// Sorts by level first, so a supporting box comes before the boxes on top of it. Within a level
// the older box comes first, and the id settles equal times, which keeps the order the same on
// each run. A caller that accepts boxes in turn thereby favours the earlier ones.
Result<std::vector<PlacedBox>> list_boxes_in_keeping_order(Connection& c, std::string_view world_id) {
    auto rows = VANTAREL_TRY(
        prepare(c,
                "SELECT b.id, b.size_preset, b.grid_x, b.grid_y, b.grid_z, b.rotation_quarter_turns, f.source_kind"
                " FROM boxes b JOIN folder_sources f ON f.id = b.folder_source_id WHERE b.room_id = ?"
                " ORDER BY b.grid_y, b.created_at, b.id"));
    rows.bind(1, world_id);
    std::vector<PlacedBox> boxes;
    while (VANTAREL_TRY(step(rows))) {
        const RowColumns columns(rows);
        std::string id = VANTAREL_TRY(columns.text("id"));
        const rules::BoxRowColumns row{id,
                                       VANTAREL_TRY(columns.text("size_preset")),
                                       VANTAREL_TRY(columns.int64("grid_x")),
                                       VANTAREL_TRY(columns.int64("grid_y")),
                                       VANTAREL_TRY(columns.int64("grid_z")),
                                       VANTAREL_TRY(columns.int64("rotation_quarter_turns"))};
        const rules::BoxPlacement placement = VANTAREL_TRY(rules::box_placement_from_row(row));
        // The value is dropped; decoding it only makes a row with an unknown source kind fail the
        // listing.
        VANTAREL_TRY(columns.enumerated<records::SourceKind>("source_kind"));
        boxes.push_back({std::move(id), placement});
    }
    return boxes;
}

SqlResult<void> insert_box_row(Connection& c, const NewBoxRow& row) {
    auto insert = c.prepare(
        "INSERT INTO boxes (id, room_id, folder_source_id, label_override, color, size_preset, grid_x, grid_y, "
        "grid_z, rotation_quarter_turns, revision, created_at, updated_at, portable_placement_kind, storage_scope) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
    if (!insert) return Unexpected(std::move(insert).error());
    insert->bind(1, row.id).bind(2, row.room_id).bind(3, row.folder_source_id);
    bind_optional(*insert, 4, row.label_override);
    insert->bind(5, row.color).bind(6, json::wire_name(row.size));
    insert->bind(7, row.grid_x).bind(8, row.grid_y).bind(9, row.grid_z).bind(10, row.rotation_quarter_turns);
    insert->bind(11, row.revision).bind(12, row.created_at).bind(13, row.updated_at);
    insert->bind(14, row.portable_placement_kind).bind(15, row.storage_scope);
    return insert->run();
}

// With stored revision 4 and revision 4 given, the row moves and becomes 5; a second caller still
// holding 4 then matches no row. Only the cell, level and rotation of the placement are stored;
// its size is not.
Result<void> move_box_at_revision(Connection& c, std::string_view id, std::int64_t revision,
                                  const rules::BoxPlacement& to, std::int64_t now) {
    auto update =
        VANTAREL_TRY(prepare(c,
                             "UPDATE boxes SET grid_x = ?1, grid_y = ?2, grid_z = ?3, rotation_quarter_turns = ?4, "
                             "revision = revision + 1, updated_at = ?5 WHERE id = ?6 AND revision = ?7"));
    update.bind(1, to.grid_x).bind(2, to.grid_y).bind(3, to.grid_z).bind(4, to.rotation_quarter_turns);
    update.bind(5, now).bind(6, id).bind(7, revision);
    return run_at_revision(c, update, ErrorKind::PositionOccupied);
}

Result<void> restyle_box_at_revision(Connection& c, std::string_view id, std::int64_t revision,
                                     std::optional<std::string_view> name, std::string_view color,
                                     records::BoxSize size, std::int64_t now) {
    auto update = VANTAREL_TRY(
        prepare(c,
                "UPDATE boxes SET label_override = ?1, color = ?2, size_preset = ?3, revision = revision + 1, "
                "updated_at = ?4 WHERE id = ?5 AND revision = ?6"));
    // No name writes NULL, which clears the override instead of leaving the old one in place.
    if (name)
        update.bind(1, *name);
    else
        update.bind_null(1);
    update.bind(2, color).bind(3, json::wire_name(size));
    update.bind(4, now).bind(5, id).bind(6, revision);
    return run_at_revision(c, update, ErrorKind::PositionOccupied);
}

// Puts the box on level 0 without asking for a revision, so it suits callers that read the box in
// the same transaction, as the placement repair does. The revision still rises, so an edit based
// on the earlier one matches no row.
Result<void> set_box_floor_cell(Connection& c, std::string_view id, std::int32_t grid_x, std::int32_t grid_z,
                                std::int64_t now) {
    auto update = VANTAREL_TRY(prepare(
        c,
        "UPDATE boxes SET grid_x = ?, grid_y = ?, grid_z = ?, revision = revision + 1, updated_at = ? WHERE id = ?"));
    update.bind(1, grid_x).bind(2, 0).bind(3, grid_z).bind(4, now).bind(5, id);
    return run(update);
}

// Leaves the position, revision and updated_at alone, so a reader that compares revisions does not
// notice this change.
SqlResult<void> set_box_look(Connection& c, std::string_view id, std::optional<std::string_view> label,
                             std::string_view color, records::BoxSize size, std::int32_t rotation_quarter_turns) {
    auto update = c.prepare(
        "UPDATE boxes SET label_override = ?, color = ?, size_preset = ?, rotation_quarter_turns = ? WHERE id = ?");
    if (!update) return Unexpected(std::move(update).error());
    if (label)
        update->bind(1, *label);
    else
        update->bind_null(1);
    update->bind(2, color).bind(3, json::wire_name(size)).bind(4, rotation_quarter_turns).bind(5, id);
    return update->run();
}

Result<void> remove_box_at_revision(Connection& c, std::string_view id, std::int64_t revision) {
    auto removal = VANTAREL_TRY(prepare(c, "DELETE FROM boxes WHERE id = ? AND revision = ?"));
    removal.bind(1, id).bind(2, revision);
    return run_at_revision(c, removal);
}

Result<void> remove_world_boxes(Connection& c, std::string_view world_id, const WorldRowsIn& in) {
    auto removal = VANTAREL_TRY(prepare(c, "DELETE FROM " + std::string(in.schema) + ".boxes WHERE room_id = ?"));
    removal.bind(1, world_id);
    return run(removal);
}

Result<void> rekey_box(Connection& c, std::string_view id, std::string_view new_id, std::string_view placement_kind) {
    auto rekey = VANTAREL_TRY(prepare(c, "UPDATE boxes SET id = ?, portable_placement_kind = ? WHERE id = ?"));
    rekey.bind(1, new_id).bind(2, placement_kind).bind(3, id);
    return run(rekey);
}

Result<void> set_box_placement_kind(Connection& c, std::string_view id, std::string_view placement_kind) {
    auto update = VANTAREL_TRY(prepare(c, "UPDATE boxes SET portable_placement_kind = ? WHERE id = ?"));
    update.bind(1, placement_kind).bind(2, id);
    return run(update);
}

Result<bool> move_box_to_world(Connection& c, std::string_view id, std::string_view from_world,
                               std::string_view to_world, std::int32_t grid_x, std::int32_t grid_z, std::int64_t now) {
    auto move = VANTAREL_TRY(prepare(
        c,
        "UPDATE boxes SET room_id = ?, grid_x = ?, grid_y = ?, grid_z = ?, revision = revision + 1, updated_at = ? "
        "WHERE id = ? AND room_id = ?"));
    move.bind(1, to_world).bind(2, grid_x).bind(3, 0).bind(4, grid_z).bind(5, now);
    move.bind(6, id).bind(7, from_world);
    VANTAREL_TRY(run(move));
    // Zero changed rows means the box was not in from_world, so false is an answer, not an error.
    // The count belongs to the latest statement, so nothing may run between the update and this
    // line.
    return c.changes() == 1;
}

// ?1 is the world copied to, ?2 the one copied from and ?3 the time for both created_at and
// updated_at. Copies start at revision 1 and keep their cells, levels and rotations.
// portable_placement_kind and storage_scope are not named, so they take the defaults of their
// columns.
Result<void> copy_portable_world_boxes(Connection& c, const WorldRowsCopy& copy) {
    // Both worlds show the same workspace-wide source; device-local content stays with its world.
    return run_world_rows_copy(
        c,
        "INSERT INTO {T}.boxes (id, room_id, folder_source_id, label_override, color, size_preset, grid_x, grid_y, "
        "grid_z, rotation_quarter_turns, revision, created_at, updated_at) SELECT " VANTAREL_COPIED_ROW_ID("b.id") ", "
        "?1, {SOURCE(b)}, b.label_override, b.color, b.size_preset, b.grid_x, b.grid_y, b.grid_z, "
        "b.rotation_quarter_turns, 1, ?3, ?3 FROM {S}.boxes b JOIN {S}.folder_sources f ON f.id = b.folder_source_id "
        "WHERE b.room_id = ?2 AND f.storage_scope = 'portable'",
        copy);
}

// Works in two passes so that boxes can trade places. If A at 2, 0 and B at 5, 0 swap, a direct
// write would put A into the cell B still holds; parking both off the grid frees the cells first.
// A failure after the first parking leaves boxes at negative cells, so the caller has to run this
// inside a transaction and roll back. A box listed twice no longer has its stored revision at its
// second placement.
Result<void> move_boxes_together(Connection& c, std::span<const BoxMove> moves, std::int64_t now) {
    // Parking keeps the level, revision and update time: only the final write is the change.
    auto park = VANTAREL_TRY(prepare(c, "UPDATE boxes SET grid_x = ?, grid_z = ? WHERE id = ? AND revision = ?"));
    for (std::size_t i = 0; i < moves.size(); ++i) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        VANTAREL_TRY(sql(park.reset()));
        // The index makes each parking cell distinct: the first box goes to -1, -1 and the second
        // to -2, -1. The cast comes before the minus because negating the unsigned index would
        // wrap.
        park.bind(1, -static_cast<std::int64_t>(i + 1)).bind(2, -1).bind(3, moves[i].id);
        park.bind(4, moves[i].stored_revision);
        VANTAREL_TRY(run_at_revision(c, park));
    }
    auto place = VANTAREL_TRY(prepare(
        c,
        "UPDATE boxes SET grid_x = ?, grid_y = ?, grid_z = ?, rotation_quarter_turns = ?, revision = revision + 1, "
        "updated_at = ? WHERE id = ? AND revision = ?"));
    for (const BoxMove& move : moves) {
        VANTAREL_TRY(sql(place.reset()));
        place.bind(1, move.to.grid_x).bind(2, move.to.grid_y).bind(3, move.to.grid_z);
        place.bind(4, move.to.rotation_quarter_turns).bind(5, now).bind(6, move.id).bind(7, move.stored_revision);
        VANTAREL_TRY(run_at_revision(c, place));
    }
    return {};
}

}  // namespace vantarel::storage
