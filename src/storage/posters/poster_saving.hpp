#pragma once
// What saving a video poster adds to storing it: its downloaded still image becomes the artwork of a
// poster that has none. A still never replaces artwork already there, which may be an image the user
// chose.

#include <cstdint>
#include <optional>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/wall_poster.hpp"
#include "rules/image_header.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// Whether the ordinary poster has artwork (false when there is no such poster).
Result<bool> normal_poster_has_artwork(DatabasePool& pool, std::string_view poster_id);

// The poster after storing `still` as its artwork under the expected revision, or none when it already
// had artwork. The failures of store_poster_artwork.
Result<std::optional<records::WallPosterDto>> store_still_as_new_artwork(DatabasePool& pool, std::string_view poster_id,
                                                                         std::int64_t expected_revision,
                                                                         const rules::ValidatedImage& still);

}  // namespace vantarel::storage
