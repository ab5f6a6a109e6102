#pragma once
// Changing how and where a poster hangs (its run of faces, texts, style, size and colours, and a mounted
// video's playback) without touching what it opens or its artwork.

#include "error/result.hpp"
#include "records/commands/wall_poster.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// The field rules first (InvalidPoster, InvalidColor), then one transaction: PosterNotFound,
// RevisionConflict, PosterArtworkNeedsAltText (artwork without alternative text), InvalidPoster (video
// settings on anything but a mounted video file), InvalidPosterPlace (no run in the poster's room), the face-run
// errors. Answers the poster as stored.
Result<records::WallPosterDto> update_wall_poster_appearance(DatabasePool& pool,
                                                             const records::UpdateWallPosterAppearanceInput& input);

}  // namespace vantarel::storage
