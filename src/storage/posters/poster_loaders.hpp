#pragma once
// One poster as the interface receives it, read on a connection (inside a transaction or on its own),
// and the poster artwork: storing it under the per-room budget and reading a chosen image file.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/wall_poster.hpp"
#include "rules/image_header.hpp"
#include "storage/database/database.hpp"
#include "storage/posters/poster_faces.hpp"

namespace vantarel::storage {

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

}  // namespace vantarel::storage
