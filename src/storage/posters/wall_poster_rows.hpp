#pragma once
// The home of `wall_posters`: every write of an ordinary poster's row, its decoding, and the reads of its
// place. The
// schema's clean-up triggers drop a poster's faces, artwork and world links with its row, and record
// changes for synchronisation. Everything runs on the caller's connection, inside its transaction;
// Database for a failing statement.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/commands/wall_poster.hpp"
#include "storage/database/database.hpp"
#include "storage/database/world_rows_copy.hpp"
#include "storage/posters/poster_presentation.hpp"
#include "storage/posters/poster_table_rows.hpp"

namespace vantarel::storage {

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

}  // namespace vantarel::storage
