/*
 * Reads and writes the rows that tie a poster to the wall faces it covers. Lookups by poster give
 * its run in order, lookups by segment tell who holds a face, and those by world join
 * plan_segments, because the room is kept there. A poster is known by owner text and id together,
 * so the statements about one poster bind both. No function here opens a transaction, so the
 * caller's has to hold the delete and the inserts of a replacement together.
 */
#include "storage/posters/posters.hpp"

#include "storage/database/database.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "storage/posters/segment_id_list.hpp"

namespace vantarel::storage {

Result<std::vector<PosterFaceRow>> list_poster_face_rows(Connection& c, std::optional<Statement>& kept,
                                                         std::string_view owner, std::string_view poster_id) {
    Statement* faces = VANTAREL_TRY(kept_statement(
        c, kept,
        "SELECT segment_id, side, ordinal FROM wall_poster_faces WHERE poster_owner = ?1 AND poster_id = ?2 "
        "ORDER BY ordinal"));
    // Bound afresh on each call, as the kept statement may last have served another poster.
    faces->bind(1, owner).bind(2, poster_id);
    std::vector<PosterFaceRow> out;
    while (VANTAREL_TRY(step(*faces)))
        out.push_back({faces->column_text(0), faces->column_text(1), faces->column_int64(2)});
    return out;
}

Result<void> replace_poster_face_rows(Connection& c, std::string_view owner, std::string_view poster_id,
                                      std::span<const PosterFaceRow> faces) {
    // The old rows go first, so a shorter run leaves none behind: going from three faces to two
    // would otherwise keep the row with ordinal 2. An empty span therefore just clears the
    // poster's faces.
    auto clear = VANTAREL_TRY(prepare(c, "DELETE FROM wall_poster_faces WHERE poster_owner = ? AND poster_id = ?"));
    clear.bind(1, owner).bind(2, poster_id);
    VANTAREL_TRY(run(clear));
    auto insert = VANTAREL_TRY(prepare(
        c,
        "INSERT INTO wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal) VALUES (?, ?, ?, ?, ?)"));
    for (const PosterFaceRow& face : faces) {
        insert.bind(1, owner).bind(2, poster_id).bind(3, face.segment_id).bind(4, face.side).bind(5, face.ordinal);
        VANTAREL_TRY(run(insert));
        // A statement that has been stepped must be reset before it takes new values, so each
        // round ends ready for the next face.
        VANTAREL_TRY(sql(insert.reset()));
    }
    return {};
}

Result<std::optional<FaceHolder>> find_face_holder(Connection& c, std::string_view segment_id, std::string_view side) {
    auto row = VANTAREL_TRY(
        prepare(c, "SELECT poster_owner, poster_id FROM wall_poster_faces WHERE segment_id = ? AND side = ?"));
    row.bind(1, segment_id).bind(2, side);
    // No row means the face is free, which is a normal answer and not an error.
    if (!VANTAREL_TRY(step(row))) return std::optional<FaceHolder>();
    const RowColumns cols(row);
    FaceHolder holder;
    holder.owner = VANTAREL_TRY(cols.text("poster_owner"));
    holder.poster_id = VANTAREL_TRY(cols.text("poster_id"));
    return std::optional<FaceHolder>(std::move(holder));
}

Result<std::unordered_map<std::string, std::string>> list_world_face_owners(Connection& c, std::string_view room_id,
                                                                            std::string_view side) {
    auto rows = VANTAREL_TRY(prepare(c,
                                     "SELECT faces.segment_id, faces.poster_owner FROM wall_poster_faces AS faces "
                                     "JOIN plan_segments AS seg ON seg.id = faces.segment_id "
                                     "WHERE faces.side = ? AND seg.room_id = ?"));
    rows.bind(1, side).bind(2, room_id);
    std::unordered_map<std::string, std::string> owners;
    while (VANTAREL_TRY(step(rows))) {
        const RowColumns cols(rows);
        std::string segment = VANTAREL_TRY(cols.text("segment_id"));
        std::string owner = VANTAREL_TRY(cols.text("poster_owner"));
        // Should a segment come up twice, the last row read wins; the query sets no order.
        owners.insert_or_assign(std::move(segment), std::move(owner));
    }
    return owners;
}

// One shortcut on one of the segments is enough, on either side of the wall, since the query does
// not look at the side.
Result<bool> has_mounted_shortcut(Connection& c, std::span<const std::string> segment_ids) {
    auto statement = VANTAREL_TRY(
        prepare(c, "SELECT EXISTS(SELECT 1 FROM wall_poster_faces WHERE poster_owner = 'source' AND segment_id IN (" +
                       segment_id_placeholders(segment_ids.size()) + "))"));
    bind_segment_ids(statement, segment_ids);
    if (!VANTAREL_TRY(step(statement))) return false;
    return RowColumns(statement).boolean(statement.column_name(0));
}

Result<bool> drawing_has_mounted_shortcut(Connection& c, std::string_view room_id) {
    // A drawn segment is told by its boundary_side being NULL; without that test shortcuts on the
    // outer walls would count too.
    auto shortcuts = VANTAREL_TRY(prepare(
        c,
        "SELECT COUNT(*) FROM wall_poster_faces faces JOIN plan_segments segments ON segments.id = faces.segment_id "
        "WHERE faces.poster_owner = 'source' AND segments.room_id = ? AND segments.boundary_side IS NULL"));
    shortcuts.bind(1, room_id);
    VANTAREL_TRY(step(shortcuts));
    // The count is of faces, so one shortcut over three faces gives 3; only being above zero
    // matters. COUNT yields a row even when nothing matches, so a world without shortcuts reads 0.
    return VANTAREL_TRY(RowColumns(shortcuts).int64(shortcuts.column_name(0))) > 0;
}

// clang-format off
// The world copy's statement: the faces of the posters and mounted sources the copy takes.
constexpr const char* kCopyWorldFaces =
    "INSERT INTO {T}.wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal) "
    "SELECT fa.poster_owner, " VANTAREL_COPIED_ROW_ID("fa.poster_id") ", " VANTAREL_COPIED_SEGMENT_ID("s") ", "
    "fa.side, fa.ordinal FROM {S}.wall_poster_faces fa {JOIN} {S}.plan_segments s ON s.id = fa.segment_id "
    "WHERE s.room_id = ?2 AND (fa.poster_owner = 'normal' OR EXISTS (SELECT 1 FROM {S}.source_wall_posters w "
    "JOIN {S}.folder_sources f ON f.id = w.folder_source_id WHERE fa.poster_owner = 'source' AND w.id = fa.poster_id "
    "AND f.storage_scope = 'portable'))";
// clang-format on

Result<void> copy_world_poster_faces(Connection& c, const WorldRowsCopy& copy) {
    return run_world_rows_copy(c, kCopyWorldFaces, copy, false);
}

}  // namespace vantarel::storage
