#include "storage/posters/poster_loaders.hpp"

#include <sys/stat.h>

#include <fstream>
#include <span>
#include <string>

#include "storage/database/row_decoding.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/database/validation.hpp"
#include "storage/posters/poster_rows.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

Unexpected<CoreError> fail_with(ErrorKind kind) { return Unexpected(CoreError(kind)); }

template <class Decode>
Result<records::WallPosterDto> load_one(Connection& c, std::string_view select, std::string_view poster_id,
                                        Decode&& decode) {
    auto row = VANTAREL_TRY(prepare(c, std::string(select) + "WHERE p.id = ?"));
    row.bind(1, poster_id);
    if (!VANTAREL_TRY(step(row))) return fail_with(ErrorKind::PosterNotFound);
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
    if (!loaded) return Unexpected(CoreError::database(std::move(loaded).error()));
    return std::move(*loaded);
}

Result<records::WallPosterDto> store_poster_artwork(DatabasePool& pool, std::string_view poster_id,
                                                    std::int64_t expected_revision, const rules::ValidatedImage& art) {
    const PosterOwner owner = VANTAREL_TRY(run_in_deferred_transaction(pool, [&](Connection& c) -> Result<PosterOwner> {
        const PosterPlace place = VANTAREL_TRY(find_poster_room_and_revision(c, poster_id));
        if (place.revision != expected_revision) return fail_with(ErrorKind::RevisionConflict);
        const std::string table(poster_owner_table(place.owner));
        auto alt = VANTAREL_TRY(prepare(c, "SELECT alt_text FROM " + table + " WHERE id = ?"));
        alt.bind(1, poster_id);
        if (!VANTAREL_TRY(step(alt)) || alt.column_is_null(0) || alt.column_text(0).empty())
            return fail_with(ErrorKind::InvalidPoster);

        auto budget = VANTAREL_TRY(prepare(c,
                                           "SELECT COALESCE(SUM(a.size_bytes), 0) FROM poster_assets AS a WHERE "
                                           "NOT (a.poster_owner = ?2 AND a.poster_id = ?3) AND ("
                                           "(a.poster_owner = 'normal' AND a.poster_id IN (SELECT p.id FROM "
                                           "wall_posters AS p JOIN plan_segments AS seg ON seg.id = p.segment_id "
                                           "WHERE seg.room_id = ?1)) OR (a.poster_owner = 'source' AND a.poster_id IN "
                                           "(SELECT p.id FROM source_wall_posters AS p JOIN plan_segments AS seg ON "
                                           "seg.id = p.segment_id WHERE seg.room_id = ?1)))"));
        budget.bind(1, place.room_id).bind(2, poster_owner_text(place.owner)).bind(3, poster_id);
        VANTAREL_TRY(step(budget));
        const std::int64_t others = budget.column_int64(0);
        const auto size = static_cast<std::int64_t>(art.bytes.size());
        if (others < 0 || size > kRoomArtworkBudgetBytes || others > kRoomArtworkBudgetBytes - size)
            return fail_with(ErrorKind::InvalidPoster);

        VANTAREL_TRY(bump_poster_revision(c, place.owner, poster_id, expected_revision));
        std::string scope = "portable";
        if (place.owner == PosterOwner::Source) {
            auto read_scope = VANTAREL_TRY(prepare(c, "SELECT storage_scope FROM source_wall_posters WHERE id = ?"));
            read_scope.bind(1, poster_id);
            if (!VANTAREL_TRY(step(read_scope))) return fail_with(ErrorKind::PosterNotFound);
            scope = read_scope.column_text(0);
        }
        const std::int64_t now = now_unix_millis();
        auto upsert = VANTAREL_TRY(prepare(c,
                                           "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, "
                                           "size_bytes, digest, width, height, bytes, created_at, updated_at, "
                                           "storage_scope) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10, ?11) "
                                           "ON CONFLICT (poster_owner, poster_id) DO UPDATE SET id = excluded.id, "
                                           "mime_type = excluded.mime_type, size_bytes = excluded.size_bytes, "
                                           "digest = excluded.digest, width = excluded.width, height = "
                                           "excluded.height, bytes = excluded.bytes, updated_at = excluded.updated_at, "
                                           "storage_scope = excluded.storage_scope"));
        upsert.bind(1, util::Uuid::new_v7().to_string())
            .bind(2, poster_owner_text(place.owner))
            .bind(3, poster_id)
            .bind(4, art.mime_type)
            .bind(5, size)
            .bind_blob(6, std::span<const std::uint8_t>(art.digest.data(), art.digest.size()))
            .bind(7, static_cast<std::int64_t>(art.width))
            .bind(8, static_cast<std::int64_t>(art.height))
            .bind_blob(9, art.bytes)
            .bind(10, now)
            .bind(11, scope);
        VANTAREL_TRY(run(upsert));
        return place.owner;
    }));
    return load_poster_row(pool, poster_id, owner);
}

Result<rules::ValidatedImage> read_poster_artwork_file(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fail_with(ErrorKind::InvalidFile);
    if (st.st_size <= 0 || static_cast<std::uint64_t>(st.st_size) > rules::kMaxImageBytes)
        return fail_with(ErrorKind::InvalidPoster);
    std::ifstream file(path, std::ios::binary);
    if (!file) return fail_with(ErrorKind::InvalidFile);
    std::vector<std::uint8_t> bytes(rules::kMaxImageBytes + 1);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (file.bad()) return fail_with(ErrorKind::InvalidFile);
    const auto read = static_cast<std::size_t>(file.gcount());
    if (read > rules::kMaxImageBytes) return fail_with(ErrorKind::InvalidPoster);
    if (read == 0) return fail_with(ErrorKind::InvalidPoster);
    bytes.resize(read);
    return rules::sniff_image_header(std::move(bytes));
}

}  // namespace vantarel::storage
