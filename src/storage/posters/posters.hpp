#pragma once
// Posters and wall posters: their rows, faces, presentation and appearance, artwork and wall media,
// loading, mounting, launching, saving and removing them, and the terminal and program-window posters.
// Other modules include this header of the folder only; the rows of the `posters` table and the segment
// id lists are its own.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "error/result.hpp"
#include "json/describe.hpp"
#include "records/commands/box_records.hpp"
#include "records/commands/wall_poster.hpp"
#include "records/enums.hpp"
#include "rules/image_header.hpp"
#include "rules/poster_fields.hpp"
#include "rules/user_text.hpp"
#include "storage/database/database.hpp"
#include "storage/database/world_rows_copy.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::storage {

// Changing how and where a poster hangs (its run of faces, texts, style, size and colours, and a mounted
// video's playback) without touching what it opens or its artwork.

// The field rules first (InvalidPoster, InvalidColor), then one transaction: PosterNotFound,
// RevisionConflict, PosterArtworkNeedsAltText (artwork without alternative text), InvalidPoster (video
// settings on anything but a mounted video file), InvalidPosterPlace (no run in the poster's room), the face-run
// errors. Answers the poster as stored.
Result<records::WallPosterDto> update_wall_poster_appearance(DatabasePool& pool,
                                                             const records::UpdateWallPosterAppearanceInput& input);

// A poster's artwork after it was stored (the poster loaders below store it): taking it off again,
// and handing it to the interface inline as a data URL.

// Deletes the artwork of a poster of either kind and raises the poster's revision, in one transaction,
// then reads the poster back. PosterNotFound, RevisionConflict; PosterHasNoArtwork when it has none.
Result<records::WallPosterDto> remove_poster_artwork(DatabasePool& pool, std::string_view poster_id,
                                                     std::int64_t expected_revision);

// "data:<mime type>;base64,<bytes>" of the artwork of a poster of either kind; none when the poster has
// no artwork. PosterNotFound when neither table holds the id.
Result<std::optional<std::string>> load_poster_artwork_data_url(DatabasePool& pool, std::string_view poster_id);

// The data URL of `bytes`, encoded in one pass into a string sized for it beforehand.
std::string artwork_data_url(std::string_view mime_type, std::span<const std::uint8_t> bytes);

// Which wall faces a poster covers: walking a run of single wall cells from an anchor, choosing the run
// a mounted box gets around the aimed cell, and the bookkeeping every poster change shares (which
// table holds a poster, its room and revision, the per-room count). Everything runs on the caller's
// connection, normally inside its transaction.

// A room holds at most this many posters, ordinary and mounted together.
inline constexpr std::int64_t kMaxPostersPerRoom = 128;

enum class PosterOwner { Normal, Source };
std::string_view poster_owner_text(PosterOwner owner);  // "normal" / "source"

struct PosterIdentity {
    PosterOwner owner = PosterOwner::Normal;
    std::string id;
};

// One covered face: its wall segment and that segment's room, in run order (the first is the anchor).
struct CoveredFace {
    std::string segment_id;
    std::string room_id;
    friend bool operator==(const CoveredFace&, const CoveredFace&) = default;
};

// The faces of `cells` consecutive wall cells from the anchor towards growing coordinate on `side`.
// InvalidPosterPlace: a count outside 1 to 8, an anchor that is no plain single wall cell, the outer face
// of an outer wall, a gap, door, window or longer section in the run. WallFaceOccupied: a face held by
// another ordinary poster. WallHasSourcePoster: a face held by a mounted source. PlanElementNotFound: no anchor.
// CorruptData: unreadable stored orientation, side or owner. The faces of `own` count as free. Outer-wall
// cells get their rows on the way.
Result<std::vector<CoveredFace>> resolve_wall_face_run(Connection& c, std::string_view anchor_segment_id,
                                                       records::DoorSide side, std::int32_t cells,
                                                       const std::optional<PosterIdentity>& own);

// The run a mounted box covers: the free faces next to the aimed one on the same wall line (at most 7
// either way), at most 8 of them, centred on the aimed cell and slid to stay inside the free stretch.
Result<std::vector<CoveredFace>> choose_source_wall_faces(Connection& c, std::string_view aimed_segment_id,
                                                          records::DoorSide side);

// "<room>:boundary:<side>:<index>".
std::string format_boundary_segment_id(std::string_view room_id, records::BoundaryWallSide side, std::int32_t index);

// Whether the aimed face (offset 0 along the wall line) is a usable wall face that no poster occupies:
// `wall_line_segments` maps offsets along the line to segment ids, `taken_wall_faces` maps each occupied
// segment of that side to its poster's owner kind.
bool anchor_wall_face_is_free(const std::unordered_map<std::int32_t, std::string>& wall_line_segments,
                              const std::unordered_map<std::string, std::string>& taken_wall_faces);

struct PosterPlace {
    PosterOwner owner = PosterOwner::Normal;
    std::string room_id;
    std::int64_t revision = 0;
};

// Looks in `wall_posters`, then in `source_wall_posters`; PosterNotFound in neither.
Result<PosterPlace> find_poster_room_and_revision(Connection& c, std::string_view poster_id);

// Raises the revision (and `updated_at`) under the expected revision; RevisionConflict when no row changed.
Result<void> bump_poster_revision(Connection& c, PosterOwner owner, std::string_view poster_id,
                                  std::int64_t expected_revision);

// Ordinary and mounted posters whose anchor lies in the room.
Result<std::int64_t> count_room_posters(Connection& c, std::string_view room_id);

// Replaces the poster's face rows by `faces` in order (ordinals 0, 1, ...).
Result<void> write_poster_faces(Connection& c, PosterOwner owner, std::string_view poster_id, records::DoorSide side,
                                const std::vector<CoveredFace>& faces);

// The home of `poster_assets`: every read and write of a poster's artwork row. A poster has at most one
// asset, named by the poster's owner kind ("normal" / "source") and id. Everything runs on the caller's
// connection, inside its transaction; Database for a failing statement.

// The describing columns and the bytes of a poster_assets row.
struct PosterAssetColumns {
    std::string poster_owner;
    std::string poster_id;
    std::string mime_type;
    std::int64_t size_bytes = 0;
    std::vector<std::uint8_t> digest;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::vector<std::uint8_t> bytes;
};

// None when there is no asset of that id in portable storage.
Result<std::optional<PosterAssetColumns>> read_portable_poster_asset(Connection& c, std::string_view asset_id);

// An asset row to write, under its own id.
struct IncomingPosterAsset {
    std::string_view id;
    std::string_view poster_owner;
    std::string_view poster_id;
    std::string_view mime_type;
    std::int64_t size_bytes = 0;
    std::span<const std::uint8_t> digest;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::span<const std::uint8_t> bytes;
};

// Inserts the asset, or replaces every column of the row of its id but its creation time; stamped now.
Result<void> upsert_incoming_poster_asset(Connection& c, const IncomingPosterAsset& asset);

// Inserts a new asset, created and updated at `now`, in the schema's default storage scope.
Result<void> insert_poster_asset(Connection& c, const IncomingPosterAsset& asset, std::int64_t now);

// Gives the poster `asset` as its artwork in `storage_scope`: a new row, or the poster's row replaced
// (its id too) but its creation time.
Result<void> replace_poster_artwork_row(Connection& c, const IncomingPosterAsset& asset, std::string_view storage_scope,
                                        std::int64_t now);

// Deletes the poster's asset; whether there was one.
Result<bool> remove_poster_asset(Connection& c, PosterOwner owner, std::string_view poster_id);

// Whether the poster has artwork.
Result<bool> poster_has_artwork(Connection& c, PosterOwner owner, std::string_view poster_id);

// The artwork of the poster with that id, of either owner kind; none without one. CorruptData for a row
// without its type or bytes.
struct PosterArtworkImage {
    std::string mime_type;
    std::vector<std::uint8_t> bytes;
};
Result<std::optional<PosterArtworkImage>> read_poster_artwork_image(Connection& c, std::string_view poster_id);

// The bytes of the artwork of every poster anchored in world `room_id` but the one named.
Result<std::int64_t> world_artwork_bytes_besides(Connection& c, std::string_view room_id, PosterOwner owner,
                                                 std::string_view poster_id);

// Copies the artwork of the copied world's posters to the new world under the copied ids, stamped with
// the copy's time: that of every ordinary poster, and of the mounted sources whose folder source is
// portable.
Result<void> copy_world_poster_assets(Connection& c, const WorldRowsCopy& copy);

// How far the user scrolled the text document or PDF that a mounted source shows on a wall. A plain
// remembered position: no undo entry, no revision change, so it never makes another change stale.

// Stores `ratio` (0 at the top, 1 at the end) as the mounted source poster's scroll position, with one
// UPDATE outside any explicit transaction. InvalidPoster for a ratio that is not finite or lies outside
// 0 to 1 (checked before anything is read); PosterNotFound when no mounted source poster has the id (an
// ordinary poster's included) or it went away before the write; CorruptData for an unknown stored
// source kind; UnsupportedWallMedia when the source is a folder or neither a text document nor a PDF.
Result<void> save_poster_document_scroll(DatabasePool& pool, std::string_view poster_id, double ratio);

// The home of `wall_poster_faces`: every read and write of a poster's face rows. A row names the poster by
// its owner kind ("normal" for `wall_posters`, "source" for `source_wall_posters`) and id, and one wall
// face by segment and side, with its place in the poster's run. Everything runs on the caller's
// connection, inside its transaction; Database for a failing statement.

// One face row of a poster.
struct PosterFaceRow {
    std::string segment_id;
    std::string side;  // "negative" / "positive"
    std::int64_t ordinal = 0;
};

// The poster's face rows by ordinal. The statement is prepared once into `kept` and reused by later calls.
Result<std::vector<PosterFaceRow>> list_poster_face_rows(Connection& c, std::optional<Statement>& kept,
                                                         std::string_view owner, std::string_view poster_id);

// Replaces the poster's face rows by `faces`, ordinals as given.
Result<void> replace_poster_face_rows(Connection& c, std::string_view owner, std::string_view poster_id,
                                      std::span<const PosterFaceRow> faces);

// The poster holding one face, as its owner text and id; none when the face is free.
struct FaceHolder {
    std::string owner;
    std::string poster_id;
};
Result<std::optional<FaceHolder>> find_face_holder(Connection& c, std::string_view segment_id, std::string_view side);

// Segment id → owner text of every taken face on `side` of world `room_id`.
Result<std::unordered_map<std::string, std::string>> list_world_face_owners(Connection& c, std::string_view room_id,
                                                                            std::string_view side);

// Whether a mounted folder or file shortcut has a face on any of the segments.
Result<bool> has_mounted_shortcut(Connection& c, std::span<const std::string> segment_ids);

// The same for every drawn segment of world `room_id` (outer-wall faces left out).
Result<bool> drawing_has_mounted_shortcut(Connection& c, std::string_view room_id);

// Copies the face rows of the copied world to the new world under the copied poster and segment ids:
// those of every ordinary poster, and of the mounted sources whose folder source is portable (the
// mounted sources the copy takes). Faces carry no time.
Result<void> copy_world_poster_faces(Connection& c, const WorldRowsCopy& copy);

// What opening a poster hands to the desktop: a web address, a program or the folder or file of a
// mounted source. Reading it writes nothing, except the availability a mounted source's probe records.

struct WebsiteLaunch {
    std::string address;  // as stored
};
struct ProgramLaunch {
    std::filesystem::path path;
};
struct SourceLaunch {
    std::filesystem::path path;
};
// Internet-world and terminal posters open inside the world, never on the desktop.
struct InWorldTarget {};

using PosterLaunchTarget = std::variant<WebsiteLaunch, InWorldTarget, ProgramLaunch, SourceLaunch>;

// PosterNotFound for an id of neither table; InvalidPoster for a display poster; CorruptData for a
// website poster without address, a program poster without a complete target or an unknown kind;
// CorruptPath for a program target of another platform. A mounted source is probed first and its
// status recorded; the probe's error is answered as it comes.
Result<PosterLaunchTarget> load_poster_launch_target(const LocalState& state, std::string_view poster_id);

// One poster as the interface receives it, read on a connection (inside a transaction or on its own),
// and the poster artwork: storing it under the per-room budget and reading a chosen image file.

// The artwork of every poster anchored in one room together stays within this many bytes.
inline constexpr std::int64_t kRoomArtworkBudgetBytes = 64LL * 1024 * 1024;

// PosterNotFound when the table of that owner has no poster with the id.
Result<records::WallPosterDto> load_normal_poster_row(Connection& c, std::string_view poster_id);
Result<records::WallPosterDto> load_source_poster_row(Connection& c, std::string_view poster_id);
Result<records::WallPosterDto> load_poster_row(Connection& c, std::string_view poster_id, PosterOwner owner);

// The same on the pool, outside any transaction.
Result<records::WallPosterDto> load_poster_row(DatabasePool& pool, std::string_view poster_id, PosterOwner owner);

// Stores or replaces the poster's artwork (always under a new id) in one transaction, raising the
// poster's revision. PosterNotFound, RevisionConflict; PosterArtworkNeedsAltText without an alternative text,
// PosterArtworkBudgetReached when the room's other artwork and this one would pass the budget.
Result<records::WallPosterDto> store_poster_artwork(DatabasePool& pool, std::string_view poster_id,
                                                    std::int64_t expected_revision, const rules::ValidatedImage& art);

// A chosen image file: InvalidFile for a missing or unreadable file, a folder or a link;
// InvalidPosterArtwork for an empty file, one above 8 MiB (also when it grew while read) or an image that is
// not accepted.
Result<rules::ValidatedImage> read_poster_artwork_file(const std::filesystem::path& path);

// Hanging a box flat on a wall and standing it back on the floor. While it hangs, the box row is gone
// and a mounted-source poster keeps everything needed to restore it under the same box id.

struct MountRequest {
    std::string_view box_id;
    std::string_view segment_id;  // the aimed wall cell; an outer-wall cell id needs no row yet
    records::DoorSide side = records::DoorSide::Negative;
    std::int32_t rotation_quarter_turns = 0;  // the box's rotation once it is restored
    std::int64_t revision = 0;                // the box revision the interface saw
};

// One transaction: the box is read and checked, the faces chosen around the aimed cell, the poster and
// its faces inserted and the box deleted. InvalidPosition for a rotation outside 0 to 3 (nothing read),
// NotFound, RevisionConflict, BoxSupportsOthers, InvalidPosterPlace (no run in the box's room),
// PosterLimitReached (128 posters already) and the face-choice errors. Answers the new poster as stored.
Result<records::WallPosterDto> mount_source_on_wall(DatabasePool& pool, const MountRequest& request);

struct RestoreRequest {
    std::string_view poster_id;
    std::int32_t grid_x = 0;
    std::int32_t grid_y = 0;
    std::int32_t grid_z = 0;
    std::int64_t revision = 0;  // the poster revision the interface saw
};

// One transaction: the mounted source is read, the cell checked by the box placement rules with the
// stored size and rotation, the poster deleted (its faces and artwork with it) and the box inserted under
// its old id with its revision one above the stored one. PosterNotFound (also for an ordinary poster),
// RevisionConflict, CorruptData, the placement errors, PositionOccupied when the cell and level are taken.
Result<records::BoxDto> restore_source_wall_poster(DatabasePool& pool, const RestoreRequest& request);

// The presentation members every poster input carries (title, texts, size and colours): checked by the
// field rules in one order, and the columns both poster tables store them in, bound as one run of
// statement parameters.

// The presentation members after the field rules.
struct PosterPresentation {
    std::string title;
    std::optional<std::string> body;
    std::optional<std::string> badge;
    std::optional<std::string> alt_text;
    std::string background_color;
    std::string text_color;
    std::string accent_color;
};

// Any poster input record with the presentation members.
template <class Input>
Result<PosterPresentation> validate_poster_presentation(const Input& in) {
    PosterPresentation p;
    p.title = VANTAREL_TRY(rules::validate_poster_title(in.title));
    p.body = VANTAREL_TRY(rules::normalize_optional_poster_text(in.body, rules::kPosterBodyMaxCharacters, true));
    p.badge = VANTAREL_TRY(rules::normalize_optional_poster_text(in.badge, rules::kPosterBadgeMaxCharacters, false));
    p.alt_text =
        VANTAREL_TRY(rules::normalize_optional_poster_text(in.alt_text, rules::kPosterAltTextMaxCharacters, false));
    VANTAREL_TRY(rules::validate_poster_geometry(in.height_meters, in.vertical_center_meters, in.span_cells));
    p.background_color = VANTAREL_TRY(rules::validate_hex_color(in.background_color));
    p.text_color = VANTAREL_TRY(rules::validate_hex_color(in.text_color));
    p.accent_color = VANTAREL_TRY(rules::validate_hex_color(in.accent_color));
    return p;
}

// The presentation columns both poster tables share, as they are stored.
struct PosterPresentationColumns {
    std::optional<std::string_view> body;
    std::optional<std::string_view> badge;
    std::optional<std::string_view> alt_text;
    std::string_view style;
    std::string_view frame;
    std::string_view image_fit;
    std::string_view text_align;
    double height_meters = 0.0;
    double vertical_center_meters = 0.0;
    std::string_view background_color;
    std::string_view text_color;
    std::string_view accent_color;
};

// The columns of any poster input record after the field rules; they refer into both.
template <class Input>
PosterPresentationColumns poster_presentation_columns(const Input& in, const PosterPresentation& p) {
    PosterPresentationColumns c;
    if (p.body) c.body = *p.body;
    if (p.badge) c.badge = *p.badge;
    if (p.alt_text) c.alt_text = *p.alt_text;
    c.style = json::wire_name(in.style);
    c.frame = json::wire_name(in.frame);
    c.image_fit = json::wire_name(in.image_fit);
    c.text_align = json::wire_name(in.text_align);
    c.height_meters = in.height_meters;
    c.vertical_center_meters = in.vertical_center_meters;
    c.background_color = p.background_color;
    c.text_color = p.text_color;
    c.accent_color = p.accent_color;
    return c;
}

// Binds body, badge, alternative text, style, frame, image fit, text alignment, height, vertical centre
// and the three colours to ?first .. ?first + 11.
inline void bind_poster_presentation(Statement& s, int first, const PosterPresentationColumns& c) {
    bind_optional(s, first, c.body);
    bind_optional(s, first + 1, c.badge);
    bind_optional(s, first + 2, c.alt_text);
    s.bind(first + 3, c.style)
        .bind(first + 4, c.frame)
        .bind(first + 5, c.image_fit)
        .bind(first + 6, c.text_align)
        .bind(first + 7, c.height_meters)
        .bind(first + 8, c.vertical_center_meters)
        .bind(first + 9, c.background_color)
        .bind(first + 10, c.text_color)
        .bind(first + 11, c.accent_color);
}

// Where a poster hangs and how it looks: what an appearance change writes to either table.
struct PosterAppearanceColumns {
    std::string_view segment_id;
    std::string_view side;
    std::string_view title;  // `title`, or a mounted source's `label_override`
    PosterPresentationColumns presentation;
};

// "segment_id = ?1, ..., updated_at = ?16" with the revision raised, the title written to `title_column`.
inline std::string poster_appearance_set(std::string_view title_column) {
    return "segment_id = ?1, side = ?2, " + std::string(title_column) +
           " = ?3, body = ?4, badge = ?5, alt_text = ?6, style = ?7, frame = ?8, image_fit = ?9, text_align = ?10, "
           "height_meters = ?11, vertical_center_meters = ?12, background_color = ?13, text_color = ?14, "
           "accent_color = ?15, revision = revision + 1, updated_at = ?16";
}

// Binds ?1 to ?16 of poster_appearance_set.
inline void bind_poster_appearance(Statement& s, const PosterAppearanceColumns& a, std::int64_t now) {
    s.bind(1, a.segment_id).bind(2, a.side).bind(3, a.title);
    bind_poster_presentation(s, 4, a.presentation);
    s.bind(16, now);
}

// Taking an ordinary poster off its wall. The schema's clean-up triggers drop its faces, its artwork and
// its world links with the row, and record the removal for synchronisation.

// One DELETE of the `wall_posters` row with that id and revision, outside any explicit transaction.
// RevisionConflict when no row matched: a stale revision, an unknown id or a mounted source's id.
Result<void> remove_wall_poster(DatabasePool& pool, std::string_view poster_id, std::int64_t revision);

// What saving a video poster adds to storing it: its downloaded still image becomes the artwork of a
// poster that has none. A still never replaces artwork already there, which may be an image the user
// chose.

// Whether the ordinary poster has artwork (false when there is no such poster).
Result<bool> normal_poster_has_artwork(DatabasePool& pool, std::string_view poster_id);

// The poster after storing `still` as its artwork under the expected revision, or none when it already
// had artwork. The failures of store_poster_artwork.
Result<std::optional<records::WallPosterDto>> store_still_as_new_artwork(DatabasePool& pool, std::string_view poster_id,
                                                                         std::int64_t expected_revision,
                                                                         const rules::ValidatedImage& still);

// Creating or replacing an ordinary poster: every field checked, its faces resolved, the row and its
// faces written in one transaction. Artwork is stored separately (store_poster_artwork).

// What the poster opens, as the command that stores it decided.
struct WebsiteTarget {
    std::string address;
};
struct InternetWorldTarget {
    std::string address;
};
struct TerminalTarget {};
struct ProgramTarget {
    std::filesystem::path path;  // a file the user picked on this device
};
struct DisplayTarget {};
using PosterTarget = std::variant<WebsiteTarget, InternetWorldTarget, TerminalTarget, ProgramTarget, DisplayTarget>;

// Field rules (title, texts, geometry, colours, the target, the input's addresses, their agreement with
// the target), then create (no id and no revision) or update (both) under the per-room limit and the
// revision. InvalidPoster, InvalidColor, InvalidInternetWorldUrl, InvalidFile (a program that is no
// plain readable file), PosterNotFound, RevisionConflict, PosterArtworkNeedsAltText (an update clearing the
// alternative text of a poster with artwork), PosterLimitReached (a 129th poster in the room) and the
// face-run errors.
Result<records::WallPosterDto> store_wall_poster(DatabasePool& pool, const PosterTarget& target,
                                                 const records::UpsertWallPosterInput& input);

// The statements the homes of the two poster tables (`wall_posters`, `source_wall_posters`) have in
// common, written once over the table the calling home names: its own, never a name from input.

// Raises the revision (and `updated_at`) under the expected revision; RevisionConflict.
Result<void> raise_poster_revision_in(Connection& c, std::string_view table, std::string_view poster_id,
                                      std::int64_t expected_revision, std::int64_t now);

// Deletes the poster with that id and revision; RevisionConflict when no row matched.
Result<void> remove_poster_at_revision_in(Connection& c, std::string_view table, std::string_view poster_id,
                                          std::int64_t revision);

// Deletes every poster of the table anchored in world `world_id`.
Result<void> remove_world_posters_in(Connection& c, std::string_view table, std::string_view world_id,
                                     const WorldRowsIn& in);

// The anchor's world and the revision of a poster; none when the table has no poster of that id.
struct StoredPosterPlace {
    std::string room_id;
    std::int64_t revision = 0;
};
Result<std::optional<StoredPosterPlace>> read_poster_place_in(Connection& c, std::string_view table,
                                                              std::string_view poster_id);

// Whether the poster exists with a non-empty alternative text.
Result<bool> poster_has_alt_text_in(Connection& c, std::string_view table, std::string_view poster_id);

// The program a program poster docks in a portal, and the world (room) whose wall carries the poster.

struct ProgramPortalPoster {
    std::filesystem::path program;
    std::string room_id;
};

// PosterNotFound for an id without a mounted poster; InvalidPoster for a poster of another kind;
// CorruptData for a program poster without a complete target; CorruptPath for a target of another
// platform.
Result<ProgramPortalPoster> load_program_portal_poster(const LocalState& state, std::string_view poster_id);

// The source behind a wall-mounted source, for the wall media reader.

struct SourcePosterSource {
    std::string folder_source_id;
    std::string name;  // the poster's label, else its source's display name
    std::string source_kind;
};

// PosterNotFound without the poster; Database.
Result<SourcePosterSource> load_source_poster_source(DatabasePool& pool, std::string_view poster_id);

// The home of `wall_posters`: every write of an ordinary poster's row, its decoding, and the reads of its
// place. The
// schema's clean-up triggers drop a poster's faces, artwork and world links with its row, and record
// changes for synchronisation. Everything runs on the caller's connection, inside its transaction;
// Database for a failing statement.

// The columns decode_wall_poster_row reads, for a query that appends its own WHERE and ORDER BY clauses:
// `p` names the poster and `seg` its anchor segment (for a world's posters: `WHERE seg.room_id = ?`). The
// program target columns come along so that a program poster is reported as linked exactly when it has
// a target.
extern const std::string_view kWallPosterSelect;

// Strict decoding after storage/posters/poster_rows.hpp.
Result<records::WallPosterDto> decode_wall_poster_row(const Statement& row);

// Every column of an ordinary poster the core writes, as stored.
struct WallPosterRow {
    std::string_view id;
    std::string_view segment_id;
    std::string_view side;
    std::string_view kind;
    std::string_view title;
    std::optional<std::string_view> website_url;
    std::optional<std::string_view> internet_target_url;
    std::optional<std::string_view> target_platform;
    std::optional<std::span<const std::uint8_t>> target_native;
    PosterPresentationColumns presentation;
};

// Inserts the poster at revision 1, created and updated at `now`. The engine's failure is kept, for a
// caller that tells a refused constraint apart.
SqlResult<void> insert_wall_poster_row(Connection& c, const WallPosterRow& row, std::int64_t now);

// Replaces every column of the poster `row.id` under `expected_revision`, raising it; RevisionConflict
// when no row changed.
Result<void> update_wall_poster_row(Connection& c, const WallPosterRow& row, std::int64_t now,
                                    std::int64_t expected_revision);

// Writes where and how the poster hangs under `expected_revision`, raising it; RevisionConflict.
Result<void> update_wall_poster_appearance(Connection& c, std::string_view poster_id,
                                           const PosterAppearanceColumns& appearance, std::int64_t now,
                                           std::int64_t expected_revision);

// Raises the revision (and `updated_at`) under the expected revision; RevisionConflict.
Result<void> raise_wall_poster_revision(Connection& c, std::string_view poster_id, std::int64_t expected_revision,
                                        std::int64_t now);

// Deletes the poster with that id and revision; RevisionConflict when no row matched.
Result<void> remove_wall_poster_at_revision(Connection& c, std::string_view poster_id, std::int64_t revision);

// Deletes every ordinary poster with a face on any of the segments, whole: its faces on other segments,
// its artwork and links go with it.
Result<void> remove_posters_on(Connection& c, std::span<const std::string> segment_ids);

// The same for every drawn segment of world `room_id` (outer-wall faces left out); answers how many
// posters went.
Result<std::int64_t> remove_posters_on_drawing(Connection& c, std::string_view room_id);

// Deletes every ordinary poster anchored in world `world_id`.
Result<void> remove_world_wall_posters(Connection& c, std::string_view world_id, const WorldRowsIn& in = {});

// The anchor's world and the revision of a poster; none when there is no poster of that id.
Result<std::optional<StoredPosterPlace>> read_wall_poster_place(Connection& c, std::string_view poster_id);

// What a poster opens, as stored; none when there is no poster of that id.
struct StoredWallPosterTarget {
    std::string kind;
    std::optional<std::string> website_url;
    std::optional<std::string> target_platform;
    std::optional<std::vector<std::uint8_t>> target_native;
};
Result<std::optional<StoredWallPosterTarget>> read_wall_poster_target(Connection& c, std::string_view poster_id);

// Whether the poster exists with a non-empty alternative text.
Result<bool> wall_poster_has_alt_text(Connection& c, std::string_view poster_id);

// Copies the ordinary posters of the copied world to the new world under the copied ids, each at
// revision 1 and stamped with the copy's time.
Result<void> copy_world_wall_posters(Connection& c, const WorldRowsCopy& copy);

// The home of `source_wall_posters`: every write of a mounted source's row (a box hung flat on a wall,
// keeping what restores the box), its decoding, and the reads of its own columns. The schema's clean-up triggers drop
// its faces and artwork with the row and record changes for synchronisation. Everything runs on the
// caller's connection, inside its transaction; Database for a failing statement.

// The columns decode_source_poster_row reads, for a query that appends its own WHERE and ORDER BY
// clauses: `p` names the mounted source, `seg` its anchor segment and `src` its folder source.
extern const std::string_view kSourceWallPosterSelect;

// Strict decoding after storage/posters/poster_rows.hpp. Every stored media setting is range-checked,
// also those the source's media kind does not report.
Result<records::WallPosterDto> decode_source_poster_row(const Statement& row);

// What a mounted source keeps of its box, to stand it back on the floor under the same id.
struct MountedBoxColumns {
    std::string_view box_id;
    std::string_view folder_source_id;
    std::optional<std::string_view> label_override;
    std::string_view color;
    std::string_view size_preset;
    std::int32_t rotation_quarter_turns = 0;
    std::int32_t grid_x = 0;
    std::int32_t grid_y = 0;
    std::int32_t grid_z = 0;
};

// A box the user hangs on a wall: the schema's default texts and colours, the frame and fit its media
// want, its placement kind and storage scope carried over from the box row.
struct MountedSourceRow {
    std::string_view id;
    std::string_view segment_id;
    std::string_view side;
    MountedBoxColumns box;
    std::int64_t box_revision = 0;
    std::string_view frame;
    std::string_view image_fit;
    std::string_view placement_kind;
    std::string_view storage_scope;
};
// Inserts it at revision 1 with height 5.0 and centre 2.7, created and updated at `now`.
Result<void> insert_mounted_source_row(Connection& c, const MountedSourceRow& row, std::int64_t now);

// A mounted source from a world package: its presentation and video settings as the package gives them,
// box revision 1, the schema's placement kind and scope.
struct ImportedSourcePosterRow {
    std::string_view id;
    std::string_view segment_id;
    std::string_view side;
    MountedBoxColumns box;
    PosterPresentationColumns presentation;
    records::WallPosterVideoSettings video;
};
// Inserts it at revision 1, created and updated at `now`.
Result<void> insert_imported_source_poster_row(Connection& c, const ImportedSourcePosterRow& row, std::int64_t now);

// Writes where and how the mounted source hangs under `expected_revision`, raising it, and its playback
// settings when given (the stored ones stay otherwise); RevisionConflict when no row changed.
Result<void> update_source_wall_poster_appearance(Connection& c, std::string_view poster_id,
                                                  const PosterAppearanceColumns& appearance,
                                                  const std::optional<records::WallPosterVideoSettings>& video,
                                                  std::int64_t now, std::int64_t expected_revision);

// Stores the document scroll position without touching the revision; PosterNotFound when no row changed.
Result<void> save_source_wall_poster_scroll(Connection& c, std::string_view poster_id, double ratio);

// Raises the revision (and `updated_at`) under the expected revision; RevisionConflict.
Result<void> raise_source_wall_poster_revision(Connection& c, std::string_view poster_id,
                                               std::int64_t expected_revision, std::int64_t now);

// Deletes the mounted source with that id and revision; RevisionConflict when no row matched.
Result<void> remove_source_wall_poster_at_revision(Connection& c, std::string_view poster_id, std::int64_t revision);

// Deletes the mounted source with that id; whether a row went.
Result<bool> remove_source_wall_poster(Connection& c, std::string_view poster_id);

// Deletes every mounted source of a folder source.
Result<void> remove_source_wall_posters_of(Connection& c, std::string_view folder_source_id);

// Deletes every mounted source anchored in world `world_id`.
Result<void> remove_world_source_wall_posters(Connection& c, std::string_view world_id, const WorldRowsIn& in = {});

// The ids of a folder source's mounted sources, in id order.
Result<std::vector<std::string>> list_source_wall_poster_ids(Connection& c, std::string_view folder_source_id);

// A folder source's mounted sources as poster and box id, oldest first.
struct SourcePosterPlacement {
    std::string poster_id;
    std::string box_id;
};
Result<std::vector<SourcePosterPlacement>> list_source_poster_placements(Connection& c,
                                                                         std::string_view folder_source_id);

// Moves every mounted source of folder source `from_id` to `to_id`; an unlabelled one keeps `old_name`.
Result<void> move_source_wall_posters_to_source(Connection& c, std::string_view from_id, std::string_view to_id,
                                                std::string_view old_name);

// Every mounted source of folder source `from` in schema `schema` (main, or an attached backup) shows
// source `to` instead; labels stay as they are.
Result<void> change_source_wall_posters_source(Connection& c, std::string_view from, std::string_view to,
                                               std::string_view schema = "main");

// Gives the mounted sources of box `box_id` the box id `new_box_id`.
Result<void> rekey_source_wall_poster_box(Connection& c, std::string_view box_id, std::string_view new_box_id);
// Gives the mounted source the box id `box_id` as an automatic placement.
Result<void> move_source_wall_poster_to_automatic_box(Connection& c, std::string_view poster_id,
                                                      std::string_view box_id);
// Sets the mounted source's portable placement kind.
Result<void> set_source_wall_poster_placement_kind(Connection& c, std::string_view poster_id, std::string_view kind);

// The anchor's world and the revision; none when there is no mounted source of that id.
Result<std::optional<StoredPosterPlace>> read_source_wall_poster_place(Connection& c, std::string_view poster_id);

// Whether the mounted source exists with a non-empty alternative text.
Result<bool> source_wall_poster_has_alt_text(Connection& c, std::string_view poster_id);

// The mounted source's storage scope; none without the row.
Result<std::optional<std::string>> read_source_wall_poster_scope(Connection& c, std::string_view poster_id);

// The folder source a mounted source shows; none without the row.
Result<std::optional<std::string>> read_source_wall_poster_source(Connection& c, std::string_view poster_id);

// The file or folder a mounted source shows, by its source's own name; none without the row. CorruptData
// for an unknown stored source kind.
struct MountedSourceFile {
    std::string display_name;
    records::SourceKind kind = records::SourceKind::Directory;
};
Result<std::optional<MountedSourceFile>> read_mounted_source_file(Connection& c, std::string_view poster_id);

// What restoring the box needs that the poster as the interface sees it does not carry.
struct MountedSourceKept {
    std::int64_t revision = 0;
    std::string folder_source_id;
    std::optional<std::string> label_override;
    std::string placement_kind;
    std::string storage_scope;
    std::int64_t box_revision = 0;
};
Result<std::optional<MountedSourceKept>> read_mounted_source_kept(Connection& c, std::string_view poster_id);

// Copies the mounted sources of the copied world whose folder source is portable to the new world under
// the copied poster and box ids, each at revision 1 with box revision 1 and the scroll position at the
// top, stamped with the copy's time.
Result<void> copy_world_source_wall_posters(Connection& c, const WorldRowsCopy& copy);

// What opening a terminal poster reads and writes: the poster's kind and the room its first face is in,
// and the device's acknowledgement of the terminal safety notice.

struct TerminalPosterPlace {
    std::string kind;
    std::optional<std::string> room_id;  // none when the poster has no first face
};

// PosterNotFound when no ordinary wall poster has this id.
Result<TerminalPosterPlace> read_terminal_poster_place(DatabasePool& pool, std::string_view poster_id);

Result<bool> terminal_safety_acknowledged(DatabasePool& pool);
// Records the acknowledgement (and stamps the row); one statement.
Result<void> acknowledge_terminal_safety(DatabasePool& pool);

// Which kind of media a file hung on a wall shows, decided by its file name alone, and the binary
// formats that are never read as text.

// Not a file: none. Otherwise the extension (after the last dot that is not the name's first
// character, ASCII letters lower-cased) decides; an unknown extension reads as text (markdown) unless it
// names a well-known binary format, which shows nothing. A name without an extension reads as text.
records::SourceMediaKind classify_wall_media_extension(std::string_view file_name, bool is_file);

// True for an extension (ASCII lower case, without the dot) of a well-known binary format, which is
// never shown or read as text.
bool is_known_binary_extension(std::string_view lowered_extension);

}  // namespace vantarel::storage
