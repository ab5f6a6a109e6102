/*
 * Reads and writes the source_wall_posters table, where one row is both a poster on a wall and the
 * box of the folder or file it stands for. The shared SELECT and its decoder turn a row into a
 * poster DTO with that box inside; the inserts, updates and deletes work on the same columns.
 * Edits to the appearance are tied to the revision the caller last saw, while moves between
 * sources or boxes and the scroll position are written without one. Steps that work alike for
 * other poster tables go to shared helpers that take the table's name.
 */
#include "storage/posters/posters.hpp"

#include <cmath>

#include "json/describe.hpp"
#include "storage/database/database.hpp"
#include "storage/database/revision_update.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "storage/posters/poster_rows.hpp"

namespace vantarel::storage {
namespace {

// Handed to the shared helpers as the table to work on; the statements spelled out below name the
// same table themselves.
constexpr std::string_view kSourceWallPostersTable = "source_wall_posters";

// Runs a query with one parameter, the poster id, and returns its first column. An empty optional
// means there was no such row, which is not an error here.
Result<std::optional<std::string>> optional_text_of(Connection& c, std::string_view text, std::string_view poster_id) {
    auto row = VANTAREL_TRY(prepare(c, text));
    row.bind(1, poster_id);
    if (!VANTAREL_TRY(step(row))) return std::optional<std::string>();
    return std::optional<std::string>(VANTAREL_TRY(RowColumns(row).text(row.column_name(0))));
}

// Binds the poster's own id, segment and side to ?1 to ?3 and the box's id, source and label to ?4 to ?6.
void bind_anchor_and_box(Statement& s, std::string_view id, std::string_view segment_id, std::string_view side,
                         const MountedBoxColumns& box) {
    // Both inserts rely on these numbers, so their column lists have to begin with the same six
    // columns in this order.
    s.bind(1, id).bind(2, segment_id).bind(3, side).bind(4, box.box_id).bind(5, box.folder_source_id);
    bind_optional(s, 6, box.label_override);
}

// A stored fraction: finite and within 0 to 1.
Result<double> read_unit_fraction(const RowColumns& c, std::string_view column) {
    const double value = VANTAREL_TRY(c.real(column));
    // The finite test is needed for NaN: both comparisons are false for it, so the range test
    // alone would let it through. The ends count as valid, so 0.0 and 1.0 pass and 1.01 is
    // CorruptData.
    if (!std::isfinite(value) || value < 0.0 || value > 1.0) return Unexpected(CoreError(ErrorKind::CorruptData));
    return value;
}

// A stored flag: exactly 0 or 1.
Result<bool> read_strict_flag(const RowColumns& c, std::string_view column) {
    const std::int64_t value = VANTAREL_TRY(c.int64(column));
    // A stored 2 is reported as corrupt and not taken for true.
    if (value != 0 && value != 1) return Unexpected(CoreError(ErrorKind::CorruptData));
    return value == 1;
}

}  // namespace

// The decoder finds columns by these names, so an alias and its reader have to change together.
// source_name is the label or, without one, the display name; source_file_name is the display name
// regardless of the label. The inner joins drop a poster whose segment or source row is missing.
// The text stops after the joins with a trailing space, so that a WHERE or ORDER BY can be
// appended.
const std::string_view kSourceWallPosterSelect =
    "SELECT p.id, p.segment_id, " VANTAREL_COVERED_FACES("source", "p.id") ", p.side, "
    "'source' AS kind, NULL AS website_url, NULL AS internet_target_url, "
    "COALESCE(p.label_override, src.display_name) AS source_name, " VANTAREL_PRESENTATION_COLUMNS
    VANTAREL_POSTER_ASSET("source", "p.id") ", p.revision, p.video_volume, p.video_loop, p.video_autoplay, "
    "p.video_aspect_ratio, p.document_scroll_ratio, src.display_name AS source_file_name, p.box_id, seg.room_id, "
    "p.color AS source_color, p.size_preset AS source_size_preset, p.last_grid_x, p.last_grid_y, p.last_grid_z, "
    "p.source_rotation_quarter_turns, p.box_revision, src.status AS source_status, src.source_kind, src.managed "
    "FROM source_wall_posters AS p JOIN plan_segments AS seg ON seg.id = p.segment_id "
    "JOIN folder_sources AS src ON src.id = p.folder_source_id ";

// Expects a row of kSourceWallPosterSelect on which the statement already stands. The first column
// that fails to read or validate ends the decoding with its error, so no half-filled poster comes
// back.
Result<records::WallPosterDto> decode_source_poster_row(const Statement& row) {
    const RowColumns c(row);
    records::WallPosterDto p;
    p.kind = records::WallPosterKind::Source;
    p.id = VANTAREL_TRY(c.text("id"));
    p.segment_id = VANTAREL_TRY(c.text("segment_id"));
    p.covered_segment_ids = VANTAREL_TRY(read_covered_segment_ids(row));
    p.side = VANTAREL_TRY(c.enumerated<records::DoorSide>("side"));
    p.title = VANTAREL_TRY(c.text("source_name"));
    VANTAREL_TRY(read_poster_presentation(c, p));

    // Playback and scroll are read before the media kind is known. A volume of 1.5 therefore makes
    // the row corrupt even when the poster shows no video.
    records::WallPosterVideoSettings video;
    video.volume = VANTAREL_TRY(read_unit_fraction(c, "video_volume"));
    video.repeat = VANTAREL_TRY(read_strict_flag(c, "video_loop"));
    video.autoplay = VANTAREL_TRY(read_strict_flag(c, "video_autoplay"));
    video.aspect_ratio = VANTAREL_TRY(c.enumerated<records::WallPosterVideoAspectRatio>("video_aspect_ratio"));
    const double scroll_ratio = VANTAREL_TRY(read_unit_fraction(c, "document_scroll_ratio"));
    const std::string file_name = VANTAREL_TRY(c.text("source_file_name"));

    // The box is rebuilt from what the poster row keeps: color, size, grid position and rotation.
    // Its revision comes from box_revision, which is separate from the poster's own revision.
    // Status, kind and managed belong to the source row, so posters of one source share them.
    records::BoxDto box;
    box.id = VANTAREL_TRY(c.text("box_id"));
    box.room_id = VANTAREL_TRY(c.text("room_id"));
    box.name = p.title;
    box.color = VANTAREL_TRY(c.text("source_color"));
    box.size = VANTAREL_TRY(c.enumerated<records::BoxSize>("source_size_preset"));
    box.grid_x = VANTAREL_TRY(c.int32("last_grid_x"));
    box.grid_y = VANTAREL_TRY(c.int32("last_grid_y"));
    box.grid_z = VANTAREL_TRY(c.int32("last_grid_z"));
    box.rotation_quarter_turns = VANTAREL_TRY(c.int32("source_rotation_quarter_turns"));
    box.revision = VANTAREL_TRY(c.int64("box_revision"));
    box.status = VANTAREL_TRY(c.enumerated<records::SourceStatus>("source_status"));
    box.source_kind = VANTAREL_TRY(c.enumerated<records::SourceKind>("source_kind"));
    box.managed = VANTAREL_TRY(c.boolean("managed"));

    // The media follow the source's own file name, not a label the user gave the poster.
    p.source_media_kind = classify_wall_media_extension(file_name, box.source_kind == records::SourceKind::File);
    // A stored ratio of 0.4 reaches the DTO for Markdown and Pdf; for other kinds the field keeps
    // its default, whatever the column holds.
    if (p.source_media_kind == records::SourceMediaKind::Markdown ||
        p.source_media_kind == records::SourceMediaKind::Pdf)
        p.document_scroll_ratio = scroll_ratio;
    if (p.source_media_kind == records::SourceMediaKind::Video) p.video_settings = video;
    p.source_box = std::move(box);
    return p;
}

// Writes a newly mounted source with the few presentation values the caller chooses; columns left
// out of the list take the schema's defaults. A height of 5.0 around a center of 2.7 makes the
// poster reach from 0.2 to 5.2 meters. The poster revision starts at 1, but the box revision comes
// from the caller, and ?13 fills both timestamps.
Result<void> insert_mounted_source_row(Connection& c, const MountedSourceRow& row, std::int64_t now) {
    auto insert = VANTAREL_TRY(prepare(
        c,
        "INSERT INTO source_wall_posters (id, segment_id, side, box_id, folder_source_id, label_override, color, "
        "size_preset, last_grid_x, last_grid_y, last_grid_z, box_revision, revision, created_at, updated_at, "
        "source_rotation_quarter_turns, frame, image_fit, height_meters, vertical_center_meters, "
        "portable_placement_kind, storage_scope) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, 1, "
        "?13, ?13, ?14, ?15, ?16, 5.0, 2.7, ?17, ?18)"));
    // Fills ?1 to ?6, so the chain after it starts at 7.
    bind_anchor_and_box(insert, row.id, row.segment_id, row.side, row.box);
    insert.bind(7, row.box.color)
        .bind(8, row.box.size_preset)
        .bind(9, row.box.grid_x)
        .bind(10, row.box.grid_y)
        .bind(11, row.box.grid_z)
        .bind(12, row.box_revision)
        .bind(13, now)
        .bind(14, row.box.rotation_quarter_turns)
        .bind(15, row.frame)
        .bind(16, row.image_fit)
        .bind(17, row.placement_kind)
        .bind(18, row.storage_scope);
    return run(insert);
}

// Unlike the insert for a mounted source, this one carries the full presentation and the playback
// settings and starts both revisions at 1. Placement kind, storage scope and scroll ratio are not
// in the list and fall to the schema's defaults. The rotation is ?9 here, ahead of the grid
// position, where the other insert has it at ?14.
Result<void> insert_imported_source_poster_row(Connection& c, const ImportedSourcePosterRow& row, std::int64_t now) {
    auto insert = VANTAREL_TRY(
        prepare(c,
                "INSERT INTO source_wall_posters (id, segment_id, side, box_id, folder_source_id, label_override, "
                "color, size_preset, source_rotation_quarter_turns, last_grid_x, last_grid_y, last_grid_z, body, "
                "badge, alt_text, style, frame, image_fit, text_align, height_meters, vertical_center_meters, "
                "background_color, text_color, accent_color, video_volume, video_loop, video_autoplay, "
                "video_aspect_ratio, box_revision, revision, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, "
                "?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, "
                "?26, ?27, ?28, 1, 1, ?29, ?29)"));
    bind_anchor_and_box(insert, row.id, row.segment_id, row.side, row.box);
    insert.bind(7, row.box.color)
        .bind(8, row.box.size_preset)
        .bind(9, row.box.rotation_quarter_turns)
        .bind(10, row.box.grid_x)
        .bind(11, row.box.grid_y)
        .bind(12, row.box.grid_z);
    // Takes twelve parameters, ?13 for body to ?24 for accent_color, in the order of the column
    // list. One more presentation column would shift every number from 25 on.
    bind_poster_presentation(insert, 13, row.presentation);
    // Flags go in as 1 or 0, the two values read_strict_flag accepts on the way back.
    insert.bind(25, row.video.volume)
        .bind(26, row.video.repeat ? 1 : 0)
        .bind(27, row.video.autoplay ? 1 : 0)
        .bind(28, json::wire_name(row.video.aspect_ratio))
        .bind(29, now);
    return run(insert);
}

Result<void> update_source_wall_poster_appearance(Connection& c, std::string_view poster_id,
                                                  const PosterAppearanceColumns& appearance,
                                                  const std::optional<records::WallPosterVideoSettings>& video,
                                                  std::int64_t now, std::int64_t expected_revision) {
    // Without settings the stored playback stays: each column keeps its value when its parameter is NULL.
    auto update = VANTAREL_TRY(
        prepare(c, "UPDATE source_wall_posters SET " + poster_appearance_set("label_override") +
                       ", video_volume = COALESCE(?19, video_volume), video_loop = COALESCE(?20, video_loop), "
                       "video_autoplay = COALESCE(?21, video_autoplay), video_aspect_ratio = COALESCE(?22, "
                       "video_aspect_ratio) WHERE id = ?17 AND revision = ?18"));
    // The shared SET fragment and this binder have to agree on their numbers and stay clear of ?17
    // to ?22, which this statement uses for itself.
    bind_poster_appearance(update, appearance, now);
    // The revision is part of the WHERE: a caller that expects 4 while the row is at 5 matches
    // nothing, and the newer edit stays.
    update.bind(17, poster_id).bind(18, expected_revision);
    // Only NULL means "keep". A volume of 0.0 or a flag of 0 is a value, so COALESCE(0.0, 0.8)
    // stores 0.0 and muting works.
    if (video) {
        update.bind(19, video->volume)
            .bind(20, video->repeat ? 1 : 0)
            .bind(21, video->autoplay ? 1 : 0)
            .bind(22, json::wire_name(video->aspect_ratio));
    } else {
        // The four are bound together, so playback is replaced as a whole or left as a whole.
        update.bind_null(19).bind_null(20).bind_null(21).bind_null(22);
    }
    VANTAREL_TRY(run_at_revision(c, update));
    return {};
}

// Leaves revision and updated_at alone, so scrolling doesn't turn an edit that waits with an
// expected revision into a stale one. The ratio is stored as given, and the decoder accepts only 0
// to 1, so the caller has to pass a value in that range.
Result<void> save_source_wall_poster_scroll(Connection& c, std::string_view poster_id, double ratio) {
    auto store = VANTAREL_TRY(prepare(c, "UPDATE source_wall_posters SET document_scroll_ratio = ? WHERE id = ?"));
    store.bind(1, ratio).bind(2, poster_id);
    VANTAREL_TRY(run(store));
    // SQLite counts matched rows even when the value stays the same, so saving one ratio twice
    // still gives 1. A count of 0 means the id has no poster.
    if (c.changes() != 1) return Unexpected(CoreError(ErrorKind::PosterNotFound));
    return {};
}

Result<void> raise_source_wall_poster_revision(Connection& c, std::string_view poster_id,
                                               std::int64_t expected_revision, std::int64_t now) {
    return raise_poster_revision_in(c, kSourceWallPostersTable, poster_id, expected_revision, now);
}

// For callers that hold a revision; remove_source_wall_poster deletes whatever revision the row is
// at.
Result<void> remove_source_wall_poster_at_revision(Connection& c, std::string_view poster_id, std::int64_t revision) {
    return remove_poster_at_revision_in(c, kSourceWallPostersTable, poster_id, revision);
}

Result<bool> remove_source_wall_poster(Connection& c, std::string_view poster_id) {
    auto remove = VANTAREL_TRY(prepare(c, "DELETE FROM source_wall_posters WHERE id = ?"));
    remove.bind(1, poster_id);
    VANTAREL_TRY(run(remove));
    // The id matches one row at most, so false means there was no such poster. That is an answer
    // here, not an error.
    return c.changes() == 1;
}

// Takes down the posters of one source on whatever wall and in whatever room they hang, without
// telling how many there were.
Result<void> remove_source_wall_posters_of(Connection& c, std::string_view folder_source_id) {
    return run_bound(c, "DELETE FROM source_wall_posters WHERE folder_source_id = ?", {folder_source_id});
}

Result<void> remove_world_source_wall_posters(Connection& c, std::string_view world_id, const WorldRowsIn& in) {
    return remove_world_posters_in(c, kSourceWallPostersTable, world_id, in);
}

Result<std::vector<std::string>> list_source_wall_poster_ids(Connection& c, std::string_view folder_source_id) {
    // Sorted by id so that the same rows come back in the same order on each call. A source
    // without posters gives an empty list.
    auto rows = VANTAREL_TRY(prepare(c, "SELECT id FROM source_wall_posters WHERE folder_source_id = ? ORDER BY id"));
    rows.bind(1, folder_source_id);
    std::vector<std::string> ids;
    while (VANTAREL_TRY(step(rows))) ids.push_back(rows.column_text(0));
    return ids;
}

Result<std::vector<SourcePosterPlacement>> list_source_poster_placements(Connection& c,
                                                                         std::string_view folder_source_id) {
    // Oldest first. Posters stored with the same created_at are ordered by id, which keeps the
    // sequence fixed between calls.
    auto rows = VANTAREL_TRY(
        prepare(c, "SELECT id, box_id FROM source_wall_posters WHERE folder_source_id = ? ORDER BY created_at, id"));
    rows.bind(1, folder_source_id);
    std::vector<SourcePosterPlacement> out;
    while (VANTAREL_TRY(step(rows))) out.push_back({rows.column_text(0), rows.column_text(1)});
    return out;
}

// Keeps the visible title when the source behind a poster changes. With old_name "Plans", a poster
// without a label gets the label "Plans" and goes on showing it, while one labelled "Work" keeps
// "Work". The values are bound in the order of the question marks: name, new source, old source.
Result<void> move_source_wall_posters_to_source(Connection& c, std::string_view from_id, std::string_view to_id,
                                                std::string_view old_name) {
    return run_bound(
        c,
        "UPDATE source_wall_posters SET label_override = COALESCE(label_override, ?), folder_source_id = ? "
        "WHERE folder_source_id = ?",
        {old_name, to_id, from_id});
}

// Swaps the source id and nothing else. Labels are untouched, so a poster without one shows the
// new source's display name from then on, unlike after move_source_wall_posters_to_source. SQL has
// no parameter for a schema name, so it is joined into the text and has to name a database open on
// this connection, such as main.
Result<void> change_source_wall_posters_source(Connection& c, std::string_view from, std::string_view to,
                                               std::string_view schema) {
    return run_bound(
        c, "UPDATE " + std::string(schema) + ".source_wall_posters SET folder_source_id = ? WHERE folder_source_id = ?",
        {to, from});
}

// Gives the box a new id but keeps its saved position, size and box_revision, so it is still the
// same box to the rows that carry it.
Result<void> rekey_source_wall_poster_box(Connection& c, std::string_view box_id, std::string_view new_box_id) {
    return run_bound(c, "UPDATE source_wall_posters SET box_id = ? WHERE box_id = ?", {new_box_id, box_id});
}

Result<void> move_source_wall_poster_to_automatic_box(Connection& c, std::string_view poster_id,
                                                      std::string_view box_id) {
    // Box and placement kind change in one statement, so no reader sees the new box with the old
    // kind.
    return run_bound(c, "UPDATE source_wall_posters SET box_id = ?, portable_placement_kind = 'automatic' WHERE id = ?",
                     {box_id, poster_id});
}

// Changes the kind alone and leaves box_id as it is. The text is stored as passed.
Result<void> set_source_wall_poster_placement_kind(Connection& c, std::string_view poster_id, std::string_view kind) {
    return run_bound(c, "UPDATE source_wall_posters SET portable_placement_kind = ? WHERE id = ?", {kind, poster_id});
}

Result<std::optional<StoredPosterPlace>> read_source_wall_poster_place(Connection& c, std::string_view poster_id) {
    return read_poster_place_in(c, kSourceWallPostersTable, poster_id);
}

Result<bool> source_wall_poster_has_alt_text(Connection& c, std::string_view poster_id) {
    return poster_has_alt_text_in(c, kSourceWallPostersTable, poster_id);
}

// An empty optional means there is no such poster, so a caller can tell that from any stored
// scope.
Result<std::optional<std::string>> read_source_wall_poster_scope(Connection& c, std::string_view poster_id) {
    auto row = VANTAREL_TRY(prepare(c, "SELECT storage_scope FROM source_wall_posters WHERE id = ?"));
    row.bind(1, poster_id);
    if (!VANTAREL_TRY(step(row))) return std::optional<std::string>();
    return std::optional<std::string>(row.column_text(0));
}

Result<std::optional<std::string>> read_source_wall_poster_source(Connection& c, std::string_view poster_id) {
    return optional_text_of(c, "SELECT folder_source_id FROM source_wall_posters WHERE id = ?", poster_id);
}

// Gives the name and kind that decide the media shown, the same two values
// decode_source_poster_row classifies by. The label is left out on purpose of the query: a file
// "plan.pdf" labelled "Kitchen" comes back as "plan.pdf". A poster whose source row is missing
// gives an empty optional.
Result<std::optional<MountedSourceFile>> read_mounted_source_file(Connection& c, std::string_view poster_id) {
    auto row = VANTAREL_TRY(prepare(c,
                                    "SELECT src.display_name, src.source_kind FROM source_wall_posters AS p "
                                    "JOIN folder_sources AS src ON src.id = p.folder_source_id WHERE p.id = ?"));
    row.bind(1, poster_id);
    if (!VANTAREL_TRY(step(row))) return std::optional<MountedSourceFile>();
    const RowColumns cols(row);
    MountedSourceFile source;
    source.display_name = VANTAREL_TRY(cols.text("display_name"));
    source.kind = VANTAREL_TRY(cols.enumerated<records::SourceKind>("source_kind"));
    return std::optional<MountedSourceFile>(std::move(source));
}

// Reads what insert_mounted_source_row otherwise needs from its caller: source, label, placement
// kind, scope and box revision. The poster's own revision comes along too, though that insert
// starts it again at 1.
Result<std::optional<MountedSourceKept>> read_mounted_source_kept(Connection& c, std::string_view poster_id) {
    auto kept = VANTAREL_TRY(
        prepare(c,
                "SELECT p.revision, p.folder_source_id, p.label_override, p.portable_placement_kind, p.storage_scope, "
                "p.box_revision FROM source_wall_posters AS p WHERE p.id = ?"));
    kept.bind(1, poster_id);
    if (!VANTAREL_TRY(step(kept))) return std::optional<MountedSourceKept>();
    const RowColumns cols(kept);
    MountedSourceKept k;
    k.revision = VANTAREL_TRY(cols.int64("revision"));
    k.folder_source_id = VANTAREL_TRY(cols.text("folder_source_id"));
    // NULL stays distinct from a text here: it means the poster follows its source's display name.
    k.label_override = VANTAREL_TRY(cols.optional_text("label_override"));
    k.placement_kind = VANTAREL_TRY(cols.text("portable_placement_kind"));
    k.storage_scope = VANTAREL_TRY(cols.text("storage_scope"));
    k.box_revision = VANTAREL_TRY(cols.int64("box_revision"));
    return std::optional<MountedSourceKept>(std::move(k));
}

// clang-format off
// The world copy's statement: only mounted sources of portable folder sources go along; the copies start
// again at revision 1, their boxes at box revision 1, their documents at the top.
constexpr const char* kCopyWorldSourcePosters =
    "INSERT INTO {T}.source_wall_posters (id, segment_id, side, box_id, folder_source_id, label_override, color, "
    "size_preset, last_grid_x, last_grid_y, last_grid_z, box_revision, revision, created_at, updated_at, "
    "source_rotation_quarter_turns, body, badge, alt_text, style, frame, image_fit, text_align, height_meters, "
    "vertical_center_meters, background_color, text_color, accent_color, video_volume, video_loop, "
    "video_autoplay, video_aspect_ratio, document_scroll_ratio) "
    "SELECT " VANTAREL_COPIED_ROW_ID("w.id") ", " VANTAREL_COPIED_SEGMENT_ID("s") ", w.side, "
    VANTAREL_COPIED_ROW_ID("w.box_id") ", "
    "{SOURCE(w)}, w.label_override, w.color, w.size_preset, w.last_grid_x, w.last_grid_y, w.last_grid_z, "
    "1, 1, ?3, ?3, w.source_rotation_quarter_turns, w.body, w.badge, w.alt_text, w.style, w.frame, w.image_fit, "
    "w.text_align, w.height_meters, w.vertical_center_meters, w.background_color, w.text_color, w.accent_color, "
    "w.video_volume, w.video_loop, w.video_autoplay, w.video_aspect_ratio, 0.0 "
    "FROM {S}.source_wall_posters w {JOIN} {S}.plan_segments s ON s.id = w.segment_id "
    "JOIN {S}.folder_sources f ON f.id = w.folder_source_id WHERE s.room_id = ?2 AND f.storage_scope = 'portable'";
// clang-format on

Result<void> copy_world_source_wall_posters(Connection& c, const WorldRowsCopy& copy) {
    // The braces in the statement are not SQL, so it has to go through this helper, which fills
    // them in for the given copy. Rows are read from {S} and written to {T}; ?2 picks the room
    // whose segments are copied and ?3 fills both timestamps. A poster counts as part of the room
    // through its segment. Placement kind and storage scope are not in the column list, so the
    // copies take the schema's defaults for them.
    return run_world_rows_copy(c, kCopyWorldSourcePosters, copy);
}

}  // namespace vantarel::storage
