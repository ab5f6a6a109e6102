/*
 * Takes artwork off a poster and hands it out as a data URL, for normal and source posters alike.
 * Removal looks the poster up to learn its owner kind, which the delete, the revision bump and the
 * final read all need.
 */
#include "storage/posters/posters.hpp"

#include "storage/database/database.hpp"
#include "util/base64.hpp"

namespace vantarel::storage {

Result<records::WallPosterDto> remove_poster_artwork(DatabasePool& pool, std::string_view poster_id,
                                                     std::int64_t expected_revision) {
    const PosterOwner owner = VANTAREL_TRY(run_in_deferred_transaction(pool, [&](Connection& c) -> Result<PosterOwner> {
        const PosterPlace place = VANTAREL_TRY(find_poster_room_and_revision(c, poster_id));
        if (place.revision != expected_revision) return fail(ErrorKind::RevisionConflict);
        // The delete itself reports whether there was artwork. Failing here comes before the bump,
        // so a poster without artwork keeps its revision.
        if (!VANTAREL_TRY(remove_poster_asset(c, place.owner, poster_id))) return fail(ErrorKind::PosterHasNoArtwork);
        VANTAREL_TRY(bump_poster_revision(c, place.owner, poster_id, expected_revision));
        return place.owner;
    }));
    return load_poster_row(pool, poster_id, owner);
}

Result<std::optional<std::string>> load_poster_artwork_data_url(DatabasePool& pool, std::string_view poster_id) {
    return run_on_pool(pool, [&](Connection& c) -> Result<std::optional<std::string>> {
        // Asked separately so that an unknown poster is an error while a known one without artwork
        // gives an empty optional. SELECT EXISTS yields one row holding 0 or 1, hence the test of
        // the column as well as of the step.
        auto exists = VANTAREL_TRY(prepare(c,
                                           "SELECT EXISTS (SELECT 1 FROM wall_posters WHERE id = ?1 "
                                           "UNION ALL SELECT 1 FROM source_wall_posters WHERE id = ?1)"));
        exists.bind(1, poster_id);
        if (!VANTAREL_TRY(step(exists)) || exists.column_int64(0) == 0) return fail(ErrorKind::PosterNotFound);

        const auto art = VANTAREL_TRY(read_poster_artwork_image(c, poster_id));
        if (!art) return std::optional<std::string>();
        return std::optional<std::string>(artwork_data_url(art->mime_type, art->bytes));
    });
}

std::string artwork_data_url(std::string_view mime_type, std::span<const std::uint8_t> bytes) {
    // For "image/png" and the bytes 4D 61 6E the result is "data:image/png;base64,TWFu".
    std::string url = "data:" + std::string(mime_type) + ";base64,";
    util::append_base64(url, bytes);
    return url;
}

}  // namespace vantarel::storage
