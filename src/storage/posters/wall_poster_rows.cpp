/*
 * Reads and writes rows of wall_posters, the ordinary posters, on a connection the caller
 * supplies. Insert and full update share one parameter numbering through bind_row, and
 * kWallPosterSelect produces the columns that decode_wall_poster_row looks up by name, so each
 * pair has to change together. Updates name the revision they expect and raise it by one. Removal
 * by wall goes through wall_poster_faces, since a poster can cover several segments, and
 * operations common to other poster tables are delegated to helpers that take the table name.
 */
#include "storage/posters/posters.hpp"

#include "storage/database/database.hpp"
#include "storage/database/revision_update.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "storage/posters/poster_rows.hpp"
#include "storage/posters/segment_id_list.hpp"
#include "storage/world_rows/world_rows.hpp"

namespace vantarel::storage {
namespace {

// ?1 id, ?2 segment, ?3 side, ?4 kind, ?5 title, ?6 .. ?9 the targets, ?10 .. ?21 the presentation, ?22 now.
void bind_row(Statement& s, const WallPosterRow& row, std::int64_t now) {
    // Both statements using this must keep these numbers: a column moved in one of them alone
    // would store a value under the wrong name without any SQL error.
    s.bind(1, row.id).bind(2, row.segment_id).bind(3, row.side).bind(4, row.kind).bind(5, row.title);
    bind_optional(s, 6, row.website_url);
    bind_optional(s, 7, row.internet_target_url);
    bind_optional(s, 8, row.target_platform);
    // An absent target is stored as NULL rather than as an empty blob, which lets
    // read_wall_poster_target tell the two apart.
    if (row.target_native)
        s.bind_blob(9, *row.target_native);
    else
        s.bind_null(9);
    // Fills twelve parameters, 10 (body) to 21 (accent_color), so the time follows at 22.
    bind_poster_presentation(s, 10, row.presentation);
    s.bind(22, now);
}

constexpr std::string_view kWallPostersTable = "wall_posters";

}  // namespace

// Ends after the join with a trailing space, ready for a caller's WHERE or ORDER BY on `p` and
// `seg`. The inner join leaves out a poster whose segment_id matches no segment.
const std::string_view kWallPosterSelect =
    "SELECT p.id, p.segment_id, " VANTAREL_COVERED_FACES("normal", "p.id") ", p.side, p.kind, p.title, "
    "p.website_url, p.internet_target_url, "
    VANTAREL_WORLD_URI_COLUMN("wall_poster", "p.id") ", "
    "p.target_platform, p.target_native, " VANTAREL_PRESENTATION_COLUMNS VANTAREL_POSTER_ASSET("normal", "p.id")
    ", p.revision FROM wall_posters AS p JOIN plan_segments AS seg ON seg.id = p.segment_id ";

Result<records::WallPosterDto> decode_wall_poster_row(const Statement& row) {
    const RowColumns c(row);
    records::WallPosterDto p;
    p.id = VANTAREL_TRY(c.text("id"));
    p.segment_id = VANTAREL_TRY(c.text("segment_id"));
    p.covered_segment_ids = VANTAREL_TRY(read_covered_segment_ids(row));
    p.side = VANTAREL_TRY(c.enumerated<records::DoorSide>("side"));
    p.kind = VANTAREL_TRY(c.enumerated<records::WallPosterKind>("kind"));
    p.title = VANTAREL_TRY(c.text("title"));
    p.website_url = VANTAREL_TRY(c.optional_text("website_url"));
    p.internet_target_url = VANTAREL_TRY(c.optional_text("internet_target_url"));
    // Unlike its neighbours this column is not under VANTAREL_TRY: a failure to read it leaves the
    // poster without a URI instead of rejecting the whole row.
    p.world_uri = column_or_default(c.optional_text("world_uri"), std::optional<std::string>());
    VANTAREL_TRY(read_poster_presentation(c, p));
    // Needs the kind decoded above; posters of any other kind keep the record's default for
    // program_linked.
    if (p.kind == records::WallPosterKind::Program) p.program_linked = is_program_linked(row);
    return p;
}

// Returns the raw SqlResult, leaving the caller to decide how a database error becomes a
// CoreError. A new row starts at revision 1, and ?22 supplies both of its timestamps.
SqlResult<void> insert_wall_poster_row(Connection& c, const WallPosterRow& row, std::int64_t now) {
    auto insert = c.prepare(
        "INSERT INTO wall_posters (id, segment_id, side, kind, title, website_url, internet_target_url, "
        "target_platform, target_native, body, badge, alt_text, style, frame, image_fit, text_align, "
        "height_meters, vertical_center_meters, background_color, text_color, accent_color, revision, "
        "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
        "?16, ?17, ?18, ?19, ?20, ?21, 1, ?22, ?22)");
    if (!insert) return Unexpected(std::move(insert).error());
    bind_row(*insert, row, now);
    return insert->run();
}

// Replaces the whole editable row, so the caller must pass every field, including unchanged ones;
// an absent optional clears its column. created_at is left alone. With revision 4 stored,
// expecting 4 writes the row and leaves 5, while expecting 3 matches nothing. An unknown id also
// matches nothing, so the statement alone cannot tell it from a stale revision.
Result<void> update_wall_poster_row(Connection& c, const WallPosterRow& row, std::int64_t now,
                                    std::int64_t expected_revision) {
    auto write = VANTAREL_TRY(
        prepare(c,
                "UPDATE wall_posters SET segment_id = ?2, side = ?3, kind = ?4, title = ?5, website_url = ?6, "
                "internet_target_url = ?7, target_platform = ?8, target_native = ?9, body = ?10, badge = ?11, "
                "alt_text = ?12, style = ?13, frame = ?14, image_fit = ?15, text_align = ?16, height_meters = ?17, "
                "vertical_center_meters = ?18, background_color = ?19, text_color = ?20, accent_color = ?21, "
                "revision = revision + 1, updated_at = ?22 WHERE id = ?1 AND revision = ?23"));
    bind_row(write, row, now);
    write.bind(23, expected_revision);
    VANTAREL_TRY(run_at_revision(c, write));
    return {};
}

Result<void> update_wall_poster_appearance(Connection& c, std::string_view poster_id,
                                           const PosterAppearanceColumns& appearance, std::int64_t now,
                                           std::int64_t expected_revision) {
    // The shared SET list and bind_poster_appearance occupy parameters 1 to 16, which is why the
    // id and revision come at 17 and 18; a longer list would have to shift both. "title" is the
    // name of this table's column handed to that list.
    auto update = VANTAREL_TRY(
        prepare(c, "UPDATE wall_posters SET " + poster_appearance_set("title") + " WHERE id = ?17 AND revision = ?18"));
    bind_poster_appearance(update, appearance, now);
    update.bind(17, poster_id).bind(18, expected_revision);
    VANTAREL_TRY(run_at_revision(c, update));
    return {};
}

Result<void> raise_wall_poster_revision(Connection& c, std::string_view poster_id, std::int64_t expected_revision,
                                        std::int64_t now) {
    return raise_poster_revision_in(c, kWallPostersTable, poster_id, expected_revision, now);
}

Result<void> remove_wall_poster_at_revision(Connection& c, std::string_view poster_id, std::int64_t revision) {
    return remove_poster_at_revision_in(c, kWallPostersTable, poster_id, revision);
}

// Matches any face, not just the poster's own segment_id: a poster covering segments A and B goes
// when only B is listed. The 'normal' owner test keeps faces of other poster tables, whose ids
// could coincide, from selecting rows here.
Result<void> remove_posters_on(Connection& c, std::span<const std::string> segment_ids) {
    auto statement = VANTAREL_TRY(
        prepare(c,
                "DELETE FROM wall_posters WHERE id IN (SELECT poster_id FROM wall_poster_faces WHERE poster_owner = "
                "'normal' AND segment_id IN (" +
                    segment_id_placeholders(segment_ids.size()) + "))"));
    bind_segment_ids(statement, segment_ids);
    return run(statement);
}

// Only segments without a boundary side select posters, so one hanging entirely on the room's
// boundary stays. One that also covers an inner segment is removed whole.
Result<std::int64_t> remove_posters_on_drawing(Connection& c, std::string_view room_id) {
    auto statement = VANTAREL_TRY(prepare(
        c,
        "DELETE FROM wall_posters WHERE id IN ( SELECT DISTINCT faces.poster_id FROM wall_poster_faces faces JOIN "
        "plan_segments segments ON segments.id = faces.segment_id WHERE faces.poster_owner = 'normal' AND "
        "segments.room_id = ? AND segments.boundary_side IS NULL )"));
    statement.bind(1, room_id);
    VANTAREL_TRY(run(statement));
    // Has to be read before another statement changes rows. It counts posters rather than faces:
    // two posters with five matching faces between them give 2.
    return c.changes();
}

Result<void> remove_world_wall_posters(Connection& c, std::string_view world_id, const WorldRowsIn& in) {
    return remove_world_posters_in(c, kWallPostersTable, world_id, in);
}

Result<std::optional<StoredPosterPlace>> read_wall_poster_place(Connection& c, std::string_view poster_id) {
    return read_poster_place_in(c, kWallPostersTable, poster_id);
}

Result<std::optional<StoredWallPosterTarget>> read_wall_poster_target(Connection& c, std::string_view poster_id) {
    auto poster = VANTAREL_TRY(prepare(c,
                                       "SELECT kind, website_url, internet_target_url, target_platform, target_native "
                                       "FROM wall_posters WHERE id = ?"));
    poster.bind(1, poster_id);
    // No row is a normal outcome here and returns an empty optional; turning it into an error is
    // up to the caller.
    if (!VANTAREL_TRY(step(poster))) return std::optional<StoredWallPosterTarget>();
    const RowColumns cols(poster);
    StoredWallPosterTarget p;
    p.kind = VANTAREL_TRY(cols.text("kind"));
    p.website_url = VANTAREL_TRY(cols.optional_text("website_url"));
    p.target_platform = VANTAREL_TRY(cols.optional_text("target_platform"));
    // Position 4 is target_native in the SELECT above, counted from zero, so reordering that list
    // means changing this index. NULL leaves the field unset.
    if (!poster.column_is_null(4)) p.target_native = poster.column_blob(4);
    return std::optional<StoredWallPosterTarget>(std::move(p));
}

Result<bool> wall_poster_has_alt_text(Connection& c, std::string_view poster_id) {
    return poster_has_alt_text_in(c, kWallPostersTable, poster_id);
}

// clang-format off
// The world copy's statement; the copied posters start again at revision 1.
constexpr const char* kCopyWorldPosters =
    "INSERT INTO {T}.wall_posters (id, segment_id, side, kind, title, website_url, internet_target_url, "
    "target_platform, target_native, body, badge, alt_text, style, frame, image_fit, text_align, height_meters, "
    "vertical_center_meters, background_color, text_color, accent_color, revision, created_at, updated_at) "
    "SELECT " VANTAREL_COPIED_ROW_ID("p.id") ", " VANTAREL_COPIED_SEGMENT_ID("s") ", "
    "p.side, p.kind, p.title, p.website_url, p.internet_target_url, p.target_platform, p.target_native, p.body, "
    "p.badge, p.alt_text, p.style, p.frame, p.image_fit, p.text_align, p.height_meters, p.vertical_center_meters, "
    "p.background_color, p.text_color, p.accent_color, 1, ?3, ?3 "
    "FROM {S}.wall_posters p {JOIN} {S}.plan_segments s ON s.id = p.segment_id WHERE s.room_id = ?2";
// clang-format on

Result<void> copy_world_wall_posters(Connection& c, const WorldRowsCopy& copy) {
    // {T}, {S} and {JOIN} in the statement are not SQL and must be replaced before it is prepared.
    // The join to the segments limits the copy to posters whose segment lies in room ?2, and ?3
    // becomes both timestamps of each copy.
    return run_world_rows_copy(c, kCopyWorldPosters, copy);
}

}  // namespace vantarel::storage
