#pragma once
// The home of `source_wall_posters`: every write of a mounted source's row (a box hung flat on a wall,
// keeping what restores the box), its decoding, and the reads of its own columns. The schema's clean-up triggers drop
// its faces and artwork with the row and record changes for synchronisation. Everything runs on the
// caller's connection, inside its transaction; Database for a failing statement.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/commands/wall_poster.hpp"
#include "records/enums.hpp"
#include "storage/database/database.hpp"
#include "storage/database/world_rows_copy.hpp"
#include "storage/posters/poster_presentation.hpp"
#include "storage/posters/wall_poster_rows.hpp"

namespace vantarel::storage {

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

}  // namespace vantarel::storage
