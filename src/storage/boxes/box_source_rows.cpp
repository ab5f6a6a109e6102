/*
 * Answers which boxes and mounted boxes show which source, and moves, deletes or forgets along
 * that link. Floor boxes carry their world in `boxes`; mounted ones in `source_wall_posters` reach
 * it only through their `plan_segments` row, so questions about a world join that table. Small
 * helpers prepare, bind and step the simple statements, while the richer reads decode their own
 * rows, some by column position and some by name. All of it runs on the caller's connection, and a
 * failing prepare or step returns at once.
 */
#include "storage/boxes/boxes.hpp"

#include <utility>

#include "storage/database/database.hpp"
#include "storage/database/row_decoding.hpp"

namespace vantarel::storage {
namespace {

// The columns of a box with its source, for `decode_box_source_row`.
constexpr std::string_view kBoxSourceSelect =
    "SELECT b.id AS box_id, b.room_id, COALESCE(b.label_override, f.display_name) AS name, f.id AS source_id, "
    "f.platform, f.locator_native, f.identity_kind, f.identity_value, f.source_kind, f.managed, f.display_name, "
    "b.revision, b.grid_x, b.grid_z FROM boxes b JOIN folder_sources f ON f.id = b.folder_source_id ";

// Copies by the blob's length, so zero bytes inside a locator survive.
std::string bytes_as_text(const Statement& row, int column) {
    const auto bytes = row.column_blob(column);
    return std::string(bytes.begin(), bytes.end());
}

// Reads by position, so these numbers must follow the column order of kBoxSourceSelect: a column
// inserted in the middle of that list shifts every number after it.
BoxSourceRow decode_box_source_row(const Statement& row) {
    BoxSourceRow out;
    out.box_id = row.column_text(0);
    out.room_id = row.column_text(1);
    out.name = row.column_text(2);
    out.source_id = row.column_text(3);
    out.platform = row.column_text(4);
    out.locator = bytes_as_text(row, 5);
    // NULL stays an empty optional, so a missing identity can be told from an empty one.
    if (!row.column_is_null(6)) out.identity_kind = row.column_text(6);
    if (!row.column_is_null(7)) out.identity_value = row.column_blob(7);
    out.source_kind = row.column_text(8);
    out.managed = row.column_int64(9) != 0;
    out.display_name = row.column_text(10);
    out.revision = row.column_int64(11);
    out.grid_x = row.column_int64(12);
    out.grid_z = row.column_int64(13);
    return out;
}

// For a query with one parameter and its text in the first column. No rows give an empty list; a
// step that fails midway drops the ids already gathered.
Result<std::vector<std::string>> texts_for(Connection& c, std::string_view query, std::string_view bound) {
    auto statement = VANTAREL_TRY(prepare(c, query));
    statement.bind(1, bound);
    std::vector<std::string> out;
    while (VANTAREL_TRY(step(statement))) out.push_back(statement.column_text(0));
    return out;
}

// The query must be a SELECT of EXISTS expressions, which yields one row holding 0 or 1.
Result<bool> exists_for(Connection& c, std::string_view query, std::string_view first,
                        std::optional<std::string_view> second = std::nullopt) {
    auto statement = VANTAREL_TRY(prepare(c, query));
    statement.bind(1, first);
    // Bound only when given, since the query about a source alone has no second parameter.
    if (second) statement.bind(2, *second);
    // EXISTS gives a row even when nothing matches, so no row at all is a failure and not a plain
    // false.
    if (!VANTAREL_TRY(step(statement))) return fail(ErrorKind::CorruptData);
    return statement.column_int64(0) != 0;
}

Result<void> run_for(Connection& c, std::string_view text, std::string_view bound) {
    auto statement = VANTAREL_TRY(prepare(c, text));
    statement.bind(1, bound);
    return run(statement);
}

}  // namespace

// The join is an inner one, so a box whose source row is gone reads as no box.
Result<std::optional<BoxSourceRow>> read_box_source(Connection& c, std::string_view box_id) {
    auto row = VANTAREL_TRY(prepare(c, std::string(kBoxSourceSelect) + "WHERE b.id = ?"));
    row.bind(1, box_id);
    if (!VANTAREL_TRY(step(row))) return std::optional<BoxSourceRow>();
    return std::optional<BoxSourceRow>(decode_box_source_row(row));
}

// The ids enter the query as a small table of (id, ordinal) pairs. The ordinal restores the asked
// order and keeps a repeated id as separate rows: for x, y, x with y naming nothing, the rows are
// x and x. A row's index is therefore not its id's index; match by reference_id.
Result<std::vector<ReferencedSourceRow>> read_referenced_sources(Connection& c, const std::vector<std::string>& ids) {
    std::string query = "WITH requested(reference_id, ordinal) AS (VALUES ";
    // Only placeholders are joined into the text, one pair for each id: two ids give `(?, ?), (?,
    // ?)`.
    for (std::size_t i = 0; i < ids.size(); ++i) query += i == 0 ? "(?, ?)" : ", (?, ?)";
    query +=
        ") SELECT r.reference_id, r.ordinal, f.id AS source_id, f.platform, f.locator_native, f.identity_kind, "
        "f.identity_value, f.source_kind, f.managed FROM requested r "
        "JOIN (SELECT id AS reference_id, folder_source_id FROM boxes "
        "UNION ALL SELECT id AS reference_id, folder_source_id FROM source_wall_posters) refs "
        "ON refs.reference_id = r.reference_id JOIN folder_sources f ON f.id = refs.folder_source_id "
        "ORDER BY r.ordinal";
    auto rows = VANTAREL_TRY(prepare(c, query));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Parameters count from 1 and each id takes two: at i = 1 the id binds as 3 and its
        // ordinal as 4.
        rows.bind(static_cast<int>(2 * i + 1), ids[i]);
        rows.bind(static_cast<int>(2 * i + 2), static_cast<std::int64_t>(i));
    }
    std::vector<ReferencedSourceRow> out;
    while (VANTAREL_TRY(step(rows))) {
        ReferencedSourceRow row;
        row.reference_id = rows.column_text(0);
        // Column 1 is the ordinal, needed only for sorting, so it is skipped.
        row.source_id = rows.column_text(2);
        row.platform = rows.column_text(3);
        row.locator = bytes_as_text(rows, 4);
        if (!rows.column_is_null(5)) row.identity_kind = rows.column_text(5);
        if (!rows.column_is_null(6)) row.identity_value = rows.column_blob(6);
        row.source_kind = rows.column_text(7);
        row.managed = rows.column_int64(8) != 0;
        out.push_back(std::move(row));
    }
    return out;
}

Result<std::vector<std::string>> list_source_box_ids(Connection& c, std::string_view source_id) {
    return texts_for(c, "SELECT id FROM boxes WHERE folder_source_id = ?", source_id);
}

Result<std::optional<std::string>> first_source_box_id(Connection& c, std::string_view source_id) {
    auto first =
        VANTAREL_TRY(prepare(c, "SELECT id FROM boxes WHERE folder_source_id = ? ORDER BY created_at LIMIT 1"));
    first.bind(1, source_id);
    if (!VANTAREL_TRY(step(first))) return std::optional<std::string>();
    return std::optional<std::string>(first.column_text(0));
}

Result<bool> source_has_box(Connection& c, std::string_view source_id) {
    return exists_for(c, "SELECT EXISTS (SELECT 1 FROM boxes b WHERE b.folder_source_id = ?)", source_id);
}

// Here ?1 is the world and ?2 the source, the reverse of source_is_shown_outside_world. Both are
// plain string views, so swapped arguments would compile and answer wrongly.
Result<bool> source_is_shown_in_world(Connection& c, std::string_view world_id, std::string_view source_id) {
    return exists_for(c,
                      "SELECT EXISTS(SELECT 1 FROM boxes WHERE room_id = ?1 AND folder_source_id = ?2) OR "
                      "EXISTS(SELECT 1 FROM source_wall_posters p JOIN plan_segments s ON s.id = p.segment_id "
                      "WHERE p.folder_source_id = ?2 AND s.room_id = ?1)",
                      world_id, source_id);
}

// False also covers a source shown nowhere, so it does not mean that world `world_id` shows it.
Result<bool> source_is_shown_outside_world(Connection& c, std::string_view source_id, std::string_view world_id) {
    return exists_for(c,
                      "SELECT EXISTS( SELECT 1 FROM boxes WHERE folder_source_id = ?1 AND room_id <> ?2 UNION ALL "
                      "SELECT 1 FROM source_wall_posters posters JOIN plan_segments segments ON segments.id = "
                      "posters.segment_id WHERE posters.folder_source_id = ?1 AND segments.room_id <> ?2 )",
                      source_id, world_id);
}

// UNION drops repeats, so a source with two boxes and a poster in this world is listed once. The
// last part adds the world's local sources even when nothing shows them.
Result<std::vector<std::string>> list_sources_shown_in_world(Connection& c, std::string_view world_id) {
    auto shown = VANTAREL_TRY(
        prepare(c,
                "SELECT folder_source_id FROM boxes WHERE room_id = ?1 UNION SELECT posters.folder_source_id FROM "
                "source_wall_posters posters JOIN plan_segments segments ON segments.id = posters.segment_id WHERE "
                "segments.room_id = ?1 UNION SELECT id AS folder_source_id FROM folder_sources WHERE storage_scope = "
                "'local_world' AND local_world_id = ?1"));
    shown.bind(1, world_id);
    std::vector<std::string> ids;
    while (VANTAREL_TRY(step(shown))) ids.push_back(VANTAREL_TRY(RowColumns(shown).text("folder_source_id")));
    return ids;
}

// Both halves of the UNION ALL must give the same columns in the same order; their names come from
// the first half, and the reads below rely on them. A mounted box takes its label, colour, size
// and revision from its poster's row, and a floor box has a NULL poster_id.
Result<std::optional<SourceRepresentation>> first_source_representation(Connection& c, std::string_view world_id,
                                                                        std::string_view source_id) {
    auto row = VANTAREL_TRY(prepare(
        c,
        "SELECT b.id AS box_id, NULL AS poster_id, b.label_override, b.color, b.size_preset, "
        "b.rotation_quarter_turns, b.revision AS box_revision FROM boxes b WHERE b.room_id = ?1 AND "
        "b.folder_source_id = ?2 UNION ALL SELECT posters.box_id, posters.id AS poster_id, posters.label_override, "
        "posters.color, posters.size_preset, posters.source_rotation_quarter_turns AS rotation_quarter_turns, "
        "posters.box_revision FROM source_wall_posters posters JOIN plan_segments segments ON segments.id = "
        "posters.segment_id WHERE segments.room_id = ?1 AND posters.folder_source_id = ?2 LIMIT 1"));
    row.bind(1, world_id).bind(2, source_id);
    if (!VANTAREL_TRY(step(row))) return std::optional<SourceRepresentation>();
    const RowColumns columns(row);
    SourceRepresentation shown;
    shown.box_id = VANTAREL_TRY(columns.text("box_id"));
    shown.poster_id = VANTAREL_TRY(columns.optional_text("poster_id"));
    shown.label_override = VANTAREL_TRY(columns.optional_text("label_override"));
    shown.color = VANTAREL_TRY(columns.text("color"));
    shown.size = VANTAREL_TRY(columns.enumerated<records::BoxSize>("size_preset"));
    shown.rotation_quarter_turns = VANTAREL_TRY(columns.int32("rotation_quarter_turns"));
    shown.box_revision = VANTAREL_TRY(columns.int64("box_revision"));
    return std::optional<SourceRepresentation>(std::move(shown));
}

// Covers every world and checks no revision; mounted boxes stay.
Result<void> remove_source_boxes(Connection& c, std::string_view source_id) {
    return run_for(c, "DELETE FROM boxes WHERE folder_source_id = ?", source_id);
}

// Label and source change in one statement, because the name shown for an unlabelled box comes
// from its source and would otherwise switch with it. With `old_name` "A", a box without a label
// becomes labelled "A", while one labelled "B" keeps "B". Revisions are not raised, and mounted
// boxes are not touched.
Result<void> move_boxes_to_source(Connection& c, std::string_view from_id, std::string_view to_id,
                                  std::string_view old_name) {
    auto move = VANTAREL_TRY(prepare(c,
                                     "UPDATE boxes SET label_override = COALESCE(label_override, ?), "
                                     "folder_source_id = ? WHERE folder_source_id = ?"));
    // The binds follow the placeholders in the text, so the new source comes before the old one.
    move.bind(1, old_name).bind(2, to_id).bind(3, from_id);
    return run(move);
}

// The first failure, of the delete or of `forgotten`, ends the loop. If `forgotten` fails for the
// second of three ids, its row has already been deleted and the third id is never looked at.
Result<void> forget_unshown_sources(Connection& c, const std::vector<std::string>& source_ids,
                                    const std::function<Result<void>(const std::string&)>& forgotten) {
    for (const std::string& id : source_ids)
        if (VANTAREL_TRY(delete_source_row_unless_shown(c, id))) VANTAREL_TRY(forgotten(id));
    return {};
}

}  // namespace vantarel::storage
