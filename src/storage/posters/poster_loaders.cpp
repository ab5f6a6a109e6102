/*
 * Reads single posters back from their two tables and puts artwork on them. The loaders share one
 * template that adds the id condition to a table's select and hands the row found to that table's
 * decoder; the pool form wraps the connection form. Storing artwork checks the poster, raises its
 * revision and writes the image in one transaction, then reads the poster back through the pool
 * form. The file reader touches no database and yields the kind of checked image that storing
 * takes.
 */
#include "storage/posters/posters.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <span>
#include <string>

#include "platform/readable_files.hpp"
#include "storage/database/database.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/posters/poster_rows.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

template <class Decode>
Result<records::WallPosterDto> load_one(Connection& c, std::string_view select, std::string_view poster_id,
                                        Decode&& decode) {
    // The condition is appended as it stands, so `select` must call the poster table `p` and end
    // in white space, or its last word would run into WHERE.
    auto row = VANTAREL_TRY(prepare(c, std::string(select) + "WHERE p.id = ?"));
    row.bind(1, poster_id);
    if (!VANTAREL_TRY(step(row))) return fail(ErrorKind::PosterNotFound);
    return decode(std::as_const(row));
}

}  // namespace

Result<records::WallPosterDto> load_normal_poster_row(Connection& c, std::string_view poster_id) {
    return load_one(c, kWallPosterSelect, poster_id, decode_wall_poster_row);
}

Result<records::WallPosterDto> load_source_poster_row(Connection& c, std::string_view poster_id) {
    return load_one(c, kSourceWallPosterSelect, poster_id, decode_source_poster_row);
}

Result<records::WallPosterDto> load_poster_row(Connection& c, std::string_view poster_id, PosterOwner owner) {
    return owner == PosterOwner::Normal ? load_normal_poster_row(c, poster_id) : load_source_poster_row(c, poster_id);
}

Result<records::WallPosterDto> load_poster_row(DatabasePool& pool, std::string_view poster_id, PosterOwner owner) {
    auto loaded = pool.run([&](Connection& c) -> SqlResult<Result<records::WallPosterDto>> {
        return load_poster_row(c, poster_id, owner);
    });
    // There are two layers of failure: the outer one comes from the pool and becomes a database
    // error, while the inner Result, PosterNotFound for instance, is answered unchanged.
    if (!loaded) return Unexpected(CoreError::database(std::move(loaded).error()));
    return std::move(*loaded);
}

Result<records::WallPosterDto> store_poster_artwork(DatabasePool& pool, std::string_view poster_id,
                                                    std::int64_t expected_revision, const rules::ValidatedImage& art) {
    const PosterOwner owner = VANTAREL_TRY(run_in_deferred_transaction(pool, [&](Connection& c) -> Result<PosterOwner> {
        const PosterPlace place = VANTAREL_TRY(find_poster_room_and_revision(c, poster_id));
        if (place.revision != expected_revision) return fail(ErrorKind::RevisionConflict);
        const bool has_alt_text = place.owner == PosterOwner::Normal
                                      ? VANTAREL_TRY(wall_poster_has_alt_text(c, poster_id))
                                      : VANTAREL_TRY(source_wall_poster_has_alt_text(c, poster_id));
        if (!has_alt_text) return fail(ErrorKind::PosterArtworkNeedsAltText);

        const std::int64_t others = VANTAREL_TRY(world_artwork_bytes_besides(c, place.room_id, place.owner, poster_id));
        const auto size = static_cast<std::int64_t>(art.bytes.size());
        // Compared by subtraction, because adding the two sizes could overflow. With 8 MiB of new
        // artwork the room's other posters may hold up to 56 MiB; exactly 64 MiB together still
        // passes. The size is tested first, which keeps the difference from going negative.
        if (others < 0 || size > kRoomArtworkBudgetBytes || others > kRoomArtworkBudgetBytes - size)
            return fail(ErrorKind::PosterArtworkBudgetReached);

        VANTAREL_TRY(bump_poster_revision(c, place.owner, poster_id, expected_revision));
        // An ordinary poster's artwork always gets this scope; a mounted source's artwork takes
        // the scope stored in the poster's own row.
        std::string scope = "portable";
        if (place.owner == PosterOwner::Source) {
            auto stored_scope = VANTAREL_TRY(read_source_wall_poster_scope(c, poster_id));
            if (!stored_scope) return fail(ErrorKind::PosterNotFound);
            scope = std::move(*stored_scope);
        }
        const std::int64_t now = now_unix_millis();
        const std::string asset_id = util::Uuid::new_v7().to_string();
        IncomingPosterAsset asset;
        asset.id = asset_id;
        asset.poster_owner = poster_owner_text(place.owner);
        asset.poster_id = poster_id;
        asset.mime_type = art.mime_type;
        asset.size_bytes = size;
        asset.digest = std::span<const std::uint8_t>(art.digest.data(), art.digest.size());
        asset.width = static_cast<std::int64_t>(art.width);
        asset.height = static_cast<std::int64_t>(art.height);
        asset.bytes = art.bytes;
        VANTAREL_TRY(replace_poster_artwork_row(c, asset, scope, now));
        return place.owner;
    }));
    // Read after the transaction has ended, so the answer carries the raised revision and the new
    // artwork id.
    return load_poster_row(pool, poster_id, owner);
}

Result<rules::ValidatedImage> read_poster_artwork_file(const std::filesystem::path& path) {
    // Opened once, never following a link nor waiting on a FIFO, and read from that very handle.
    auto opened = platform::open_readable_file(path, false);
    if (!opened) return fail(ErrorKind::InvalidFile);
    const struct stat& st = opened->info;
    if (st.st_size <= 0 || static_cast<std::uint64_t>(st.st_size) > rules::kMaxImageBytes)
        return fail(ErrorKind::InvalidPosterArtwork);
    // One byte more than is accepted: a file that grew after the size check above reaches into
    // that byte and is refused below, instead of being cut off at the limit and taken as complete.
    std::vector<std::uint8_t> bytes(rules::kMaxImageBytes + 1);
    std::size_t read = 0;
    while (read < bytes.size()) {
        const ssize_t n = ::read(opened->handle.get(), bytes.data() + read, bytes.size() - read);
        // A read interrupted by a signal is repeated; a short read only moves the offset on, and
        // the loop ends at the end of the file or with a full buffer.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(ErrorKind::InvalidFile);
        if (n == 0) break;
        read += static_cast<std::size_t>(n);
    }
    if (read > rules::kMaxImageBytes || read == 0) return fail(ErrorKind::InvalidPosterArtwork);
    bytes.resize(read);
    // The image rule answers the generic poster refusal; a chosen file is told what an accepted image is.
    auto image = rules::sniff_image_header(std::move(bytes));
    if (!image) return fail(ErrorKind::InvalidPosterArtwork);
    return image;
}

}  // namespace vantarel::storage
