/*
 * Gives an ordinary poster a still image, but only while it has no artwork, by a check followed by
 * the usual artwork storing.
 */
#include "storage/posters/posters.hpp"

#include "storage/database/database.hpp"

namespace vantarel::storage {

Result<bool> normal_poster_has_artwork(DatabasePool& pool, std::string_view poster_id) {
    return run_in_deferred_transaction(
        pool, [&](Connection& c) { return poster_has_artwork(c, PosterOwner::Normal, poster_id); });
}

Result<std::optional<records::WallPosterDto>> store_still_as_new_artwork(DatabasePool& pool, std::string_view poster_id,
                                                                         std::int64_t expected_revision,
                                                                         const rules::ValidatedImage& still) {
    // Check and store are separate transactions. Artwork stored in between has raised the
    // revision, so the store then fails with RevisionConflict instead of replacing it.
    if (VANTAREL_TRY(normal_poster_has_artwork(pool, poster_id))) return std::optional<records::WallPosterDto>();
    return std::optional<records::WallPosterDto>(
        VANTAREL_TRY(store_poster_artwork(pool, poster_id, expected_revision, still)));
}

}  // namespace vantarel::storage
