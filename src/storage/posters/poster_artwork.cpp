#include "storage/posters/poster_artwork.hpp"

#include "storage/database/pool_work.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/posters/poster_faces.hpp"
#include "storage/posters/poster_loaders.hpp"
#include "util/base64.hpp"

namespace vantarel::storage {

Result<records::WallPosterDto> remove_poster_artwork(DatabasePool& pool, std::string_view poster_id,
                                                     std::int64_t expected_revision) {
    const PosterOwner owner = VANTAREL_TRY(run_in_deferred_transaction(pool, [&](Connection& c) -> Result<PosterOwner> {
        const PosterPlace place = VANTAREL_TRY(find_poster_room_and_revision(c, poster_id));
        if (place.revision != expected_revision) return fail(ErrorKind::RevisionConflict);
        auto remove = VANTAREL_TRY(prepare(c, "DELETE FROM poster_assets WHERE poster_owner = ? AND poster_id = ?"));
        remove.bind(1, poster_owner_text(place.owner)).bind(2, poster_id);
        VANTAREL_TRY(run(remove));
        if (c.changes() != 1) return fail(ErrorKind::InvalidPoster);
        VANTAREL_TRY(bump_poster_revision(c, place.owner, poster_id, expected_revision));
        return place.owner;
    }));
    return load_poster_row(pool, poster_id, owner);
}

Result<std::optional<std::string>> load_poster_artwork_data_url(DatabasePool& pool, std::string_view poster_id) {
    return run_on_pool(pool, [&](Connection& c) -> Result<std::optional<std::string>> {
        auto exists = VANTAREL_TRY(prepare(c,
                                           "SELECT EXISTS (SELECT 1 FROM wall_posters WHERE id = ?1 "
                                           "UNION ALL SELECT 1 FROM source_wall_posters WHERE id = ?1)"));
        exists.bind(1, poster_id);
        if (!VANTAREL_TRY(step(exists)) || exists.column_int64(0) == 0) return fail(ErrorKind::PosterNotFound);

        // An id names one poster; the owner order only keeps the answer stable should both kinds hold it.
        auto art = VANTAREL_TRY(prepare(c,
                                        "SELECT mime_type, bytes FROM poster_assets WHERE poster_id = ? "
                                        "ORDER BY poster_owner LIMIT 1"));
        art.bind(1, poster_id);
        if (!VANTAREL_TRY(step(art))) return std::optional<std::string>();
        if (art.column_is_null(0) || art.column_is_null(1)) return fail(ErrorKind::CorruptData);
        return std::optional<std::string>(artwork_data_url(art.column_text(0), art.column_blob(1)));
    });
}

std::string artwork_data_url(std::string_view mime_type, std::span<const std::uint8_t> bytes) {
    std::string url = "data:" + std::string(mime_type) + ";base64,";
    util::append_base64(url, bytes);
    return url;
}

}  // namespace vantarel::storage
