#pragma once
// Strict decoding of wall poster rows: ordinary posters (`wall_posters`) and mounted sources
// (`source_wall_posters`, a box hung flat on a wall), both reported as WallPosterDto. The conventions
// of storage/database/row_decoding.hpp hold: columns by name, Database for a required column that cannot be
// read, CorruptData for a value the core never writes.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/result.hpp"
#include "records/commands/wall_poster.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// The faces a poster covers arrive as one text column: their segment ids in face order, joined with
// U+001F (NULL when the poster has no faces).
inline constexpr char kCoveredSegmentSeparator = '\x1F';
inline constexpr std::size_t kMaxCoveredSegments = 8;

// The columns the decoders below read, for a query that appends its own WHERE and ORDER BY clauses.
// `seg` names the anchor segment (for a room's posters: `WHERE seg.room_id = ?`), `p` the poster and,
// for mounted sources, `src` the folder source. Ordinary posters carry their program target columns so
// that a program poster is reported as linked exactly when it has a target.
extern const std::string_view kWallPosterSelect;
extern const std::string_view kSourceWallPosterSelect;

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

Result<records::WallPosterDto> decode_wall_poster_row(const Statement& row);
// Every stored media setting is range-checked, also those the source's media kind does not report.
Result<records::WallPosterDto> decode_source_poster_row(const Statement& row);

}  // namespace vantarel::storage
