/*
 * Joins boxes, sources and rooms in SQL, so that a command sees a box and its source as one record
 * and can take both away in the right order. An error leaves a function at once through
 * VANTAREL_TRY, with the writes made before it still on the connection. No transaction is opened
 * here, so a caller that needs all or nothing has to hold one. Changes to the source row itself go
 * through helpers such as delete_source_row and change_source_row.
 */
#include "storage/managed/managed.hpp"

#include <string>
#include <utility>

#include "json/describe.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/database/revision_update.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/posters/posters.hpp"

namespace vantarel::storage {
namespace {

// Tells whether the first column of the first row is nonzero, with source_id bound as parameter 1.
// A query without a row counts as false.
Result<bool> exists(Connection& c, std::string_view query, std::string_view source_id) {
    auto statement = VANTAREL_TRY(prepare(c, query));
    statement.bind(1, source_id);
    if (!VANTAREL_TRY(step(statement))) return false;
    return statement.column_int64(0) != 0;
}

}  // namespace

Result<ManagedBoxRow> read_managed_box_row(Connection& c, std::string_view box_id) {
    std::string text = "SELECT ";
    text += kBoxColumns;
    // kBoxSource has to supply the aliases b and f and the separator before JOIN. Columns are
    // looked up by name further down, so each alias must match the name asked for there. The join
    // is an inner one: a box whose room row is missing reads as NotFound.
    text +=
        ", f.id AS source_id, b.label_override, f.display_name AS source_name, f.platform, f.locator_native, "
        "b.storage_scope AS box_storage_scope, r.grid_width, r.grid_depth";
    text += kBoxSource;
    text += "JOIN rooms r ON r.id = b.room_id WHERE b.id = ?";
    auto row = VANTAREL_TRY(prepare(c, text));
    row.bind(1, box_id);
    if (!VANTAREL_TRY(step(row))) return fail(ErrorKind::NotFound);
    const RowColumns cols(row);
    ManagedBoxRow read;
    read.box = VANTAREL_TRY(decode_box_row(row));
    read.source_id = VANTAREL_TRY(cols.text("source_id"));
    read.label_override = VANTAREL_TRY(cols.optional_text("label_override"));
    read.source_name = VANTAREL_TRY(cols.text("source_name"));
    read.platform = VANTAREL_TRY(cols.text("platform"));
    const auto locator_column = cols.find("locator_native");
    if (!locator_column) return fail(ErrorKind::CorruptData);
    const auto locator = row.column_blob(*locator_column);
    // Copies the bytes, because the statement they are read from ends with this function.
    read.locator.assign(locator.begin(), locator.end());
    read.storage_scope = VANTAREL_TRY(cols.text("box_storage_scope"));
    read.room.width = VANTAREL_TRY(read_i32_column(row, "grid_width"));
    read.room.depth = VANTAREL_TRY(read_i32_column(row, "grid_depth"));
    return read;
}

Result<void> remove_box_and_retire_source(Connection& c, std::string_view box_id, std::int64_t revision,
                                          std::string_view source_id, std::string_view world_id) {
    // Comes first so that a stale revision ends the call before the source is touched.
    VANTAREL_TRY(remove_box_at_revision(c, box_id, revision));
    VANTAREL_TRY(suppress_source_in_world(c, source_id, world_id));
    // The removed box no longer counts at this point. The world is not part of the condition: with
    // boxes in worlds A and B, removing the one in A still finds the one in B, and the source row
    // stays.
    const bool still_shown =
        VANTAREL_TRY(exists(c,
                            "SELECT EXISTS(SELECT 1 FROM boxes WHERE folder_source_id = ?1 UNION ALL "
                            "SELECT 1 FROM source_wall_posters WHERE folder_source_id = ?1)",
                            source_id));
    if (still_shown) return {};
    // Needs both the sync_owned flag and at least one entry; a flagged source without entries is
    // deleted like an ordinary one.
    const bool synchronised = VANTAREL_TRY(
        exists(c,
               "SELECT EXISTS(SELECT 1 FROM folder_sources f JOIN managed_sync_entries e ON e.folder_source_id = f.id "
               "WHERE f.id = ?1 AND f.sync_owned = 1)",
               source_id));
    if (!synchronised) return delete_source_row(c, source_id);
    return set_managed_entries_suppressed(c, source_id, true, now_unix_millis());
}

Result<std::vector<SourceBox>> list_source_boxes(Connection& c, std::string_view source_id) {
    auto rows = VANTAREL_TRY(
        prepare(c,
                "SELECT id, room_id, size_preset, grid_x, grid_y, grid_z, rotation_quarter_turns FROM boxes "
                "WHERE folder_source_id = ? ORDER BY id"));
    rows.bind(1, source_id);
    std::vector<SourceBox> boxes;
    while (VANTAREL_TRY(step(rows))) {
        // One row that does not decode fails the whole list, so a caller never works on part of
        // the boxes. A source without boxes gives an empty list.
        const RowColumns cols(rows);
        SourceBox box;
        box.id = VANTAREL_TRY(cols.text("id"));
        box.room_id = VANTAREL_TRY(cols.text("room_id"));
        rules::BoxRowColumns placement;
        placement.size_preset = VANTAREL_TRY(cols.text("size_preset"));
        placement.grid_x = VANTAREL_TRY(cols.int64("grid_x"));
        placement.grid_y = VANTAREL_TRY(cols.int64("grid_y"));
        placement.grid_z = VANTAREL_TRY(cols.int64("grid_z"));
        placement.rotation_quarter_turns = VANTAREL_TRY(cols.int64("rotation_quarter_turns"));
        box.placement = VANTAREL_TRY(rules::box_placement_from_row(placement));
        boxes.push_back(std::move(box));
    }
    return boxes;
}

Result<void> remove_source_with_its_objects(Connection& c, std::string_view source_id) {
    // The posters go before the boxes because changes() below must count the box removal. On
    // RevisionConflict the posters are already deleted, and only a rollback by the caller brings
    // them back.
    VANTAREL_TRY(remove_source_wall_posters_of(c, source_id));
    VANTAREL_TRY(remove_source_boxes(c, source_id));
    if (c.changes() == 0) return fail(ErrorKind::RevisionConflict);
    return delete_source_row(c, source_id);
}

Result<std::optional<SourceInWorld>> find_source_in_world(Connection& c, const util::Sha256Digest& locator_hash,
                                                          std::string_view world_id) {
    auto found = VANTAREL_TRY(
        prepare(c,
                "SELECT f.id, EXISTS(SELECT 1 FROM boxes b WHERE b.folder_source_id = f.id AND b.room_id = ?1) "
                "FROM folder_sources f WHERE f.locator_hash = ?2"));
    found.bind(1, world_id).bind_blob(2, locator_hash);
    if (!VANTAREL_TRY(step(found))) return std::optional<SourceInWorld>();
    return std::optional<SourceInWorld>(SourceInWorld{found.column_text(0), found.column_int64(1) != 0});
}

Result<void> point_source_at_managed_item(Connection& c, std::string_view id,
                                          const platform::ResolvedSourceLocator& locator, std::int64_t now) {
    SourceRowChange change = source_found_at(id, locator, now);
    // Set on top of what source_found_at fills in. The value of change_source_row is dropped; only
    // its failure reaches the caller.
    change.managed = true;
    VANTAREL_TRY(change_source_row(c, change));
    return {};
}

}  // namespace vantarel::storage
