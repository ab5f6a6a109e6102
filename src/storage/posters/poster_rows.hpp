#pragma once
// What the decoders of wall poster rows share: ordinary posters (`wall_posters`) and mounted sources
// (`source_wall_posters`, a box hung flat on a wall), both reported as WallPosterDto. The conventions
// of storage/database/row_decoding.hpp hold: columns by name, Database for a required column that cannot be
// read, CorruptData for a value the core never writes.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "error/result.hpp"
#include "records/commands/wall_poster.hpp"
#include "storage/database/database.hpp"
#include "storage/database/row_decoding.hpp"

namespace vantarel::storage {

// The faces a poster covers arrive as one text column: their segment ids in face order, joined with
// U+001F (NULL when the poster has no faces).
inline constexpr char kCoveredSegmentSeparator = '\x1F';
inline constexpr std::size_t kMaxCoveredSegments = 8;

// The select-list parts both poster tables' selects share (their homes: wall_poster_rows and
// source_wall_poster_rows): a poster's faces as `covered_segment_ids`, its artwork's id as `asset_id`,
// and the presentation columns of the poster `p`.
#define VANTAREL_COVERED_FACES(owner, poster)                                                                  \
    "(SELECT group_concat(ordered.segment_id, char(31)) FROM (SELECT faces.segment_id FROM wall_poster_faces " \
    "AS faces WHERE faces.poster_owner = '" owner "' AND faces.poster_id = " poster                            \
    " ORDER BY faces.ordinal) AS ordered) AS covered_segment_ids"
#define VANTAREL_POSTER_ASSET(owner, poster)                                             \
    "(SELECT assets.id FROM poster_assets AS assets WHERE assets.poster_owner = '" owner \
    "' AND assets.poster_id = " poster ") AS asset_id"
#define VANTAREL_PRESENTATION_COLUMNS                                                             \
    "p.body, p.badge, p.alt_text, p.style, p.frame, p.image_fit, p.text_align, p.height_meters, " \
    "p.vertical_center_meters, p.background_color, p.text_color, p.accent_color, "

// The parts of `text` between separators, in order, without empty parts.
std::vector<std::string> split_nonempty_parts(std::string_view text, char separator);

// The value read, or `fallback` when the read failed (the failure is dropped).
template <class T>
T column_or_default(Result<T> read, T fallback) {
    return read ? std::move(read).value() : std::move(fallback);
}

// The ordered segment ids of `covered_segment_ids`: 1 to 8 of them, the first equal to the row's own
// `segment_id`, else CorruptData.
Result<std::vector<std::string>> read_covered_segment_ids(const Statement& row);

// True when the row carries `target_platform` and `target_native` and neither is NULL.
bool is_program_linked(const Statement& row);

// The presentation columns both poster tables share, with `asset_id` and `revision`, into `p`.
Result<std::monostate> read_poster_presentation(const RowColumns& c, records::WallPosterDto& p);

}  // namespace vantarel::storage
