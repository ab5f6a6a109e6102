#pragma once
// A poster's artwork after it was stored (storage/posters/poster_loaders.hpp stores it): taking it off again,
// and handing it to the interface inline as a data URL.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/wall_poster.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// Deletes the artwork of a poster of either kind and raises the poster's revision, in one transaction,
// then reads the poster back. PosterNotFound, RevisionConflict; PosterHasNoArtwork when it has none.
Result<records::WallPosterDto> remove_poster_artwork(DatabasePool& pool, std::string_view poster_id,
                                                     std::int64_t expected_revision);

// "data:<mime type>;base64,<bytes>" of the artwork of a poster of either kind; none when the poster has
// no artwork. PosterNotFound when neither table holds the id.
Result<std::optional<std::string>> load_poster_artwork_data_url(DatabasePool& pool, std::string_view poster_id);

// The data URL of `bytes`, encoded in one pass into a string sized for it beforehand.
std::string artwork_data_url(std::string_view mime_type, std::span<const std::uint8_t> bytes);

}  // namespace vantarel::storage
