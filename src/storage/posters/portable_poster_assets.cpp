/*
 * Reads one portable artwork row by id, and writes an incoming one over the row that has the same
 * id. Each function runs a single statement on the caller's connection, so its effect commits or
 * rolls back with the caller's other work.
 */
#include "storage/posters/portable_poster_assets.hpp"

#include "storage/database/sql_result.hpp"
#include "util/time.hpp"

namespace vantarel::storage {

Result<std::optional<PosterAssetColumns>> read_portable_poster_asset(Connection& c, std::string_view asset_id) {
    Statement row =
        VANTAREL_TRY(prepare(c,
                             "SELECT poster_owner, poster_id, mime_type, size_bytes, digest, width, height, "
                             "bytes FROM poster_assets WHERE id = ? AND storage_scope = 'portable'"));
    row.bind(1, asset_id);
    // An unknown id and an asset held in another storage scope both end here, as an empty optional
    // and not as an error.
    if (!VANTAREL_TRY(step(row))) return std::optional<PosterAssetColumns>();
    return std::optional<PosterAssetColumns>(
        PosterAssetColumns{row.column_text(0), row.column_text(1), row.column_text(2), row.column_int64(3),
                           row.column_blob(4), row.column_int64(5), row.column_int64(6), row.column_blob(7)});
}

Result<void> upsert_incoming_poster_asset(Connection& c, const IncomingPosterAsset& asset) {
    const std::int64_t now = util::utc_now_millis();
    // Only a clash on id turns into an update. A clash on another unique key still fails the
    // statement. storage_scope is not named, so an existing row keeps its scope and a new one gets
    // the column's default.
    Statement upsert = VANTAREL_TRY(prepare(
        c,
        "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, height, bytes,\n"
        "    created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)\n"
        "ON CONFLICT(id) DO UPDATE SET poster_owner = excluded.poster_owner, poster_id = excluded.poster_id,\n"
        "    mime_type = excluded.mime_type, size_bytes = excluded.size_bytes, digest = excluded.digest,\n"
        "    width = excluded.width, height = excluded.height, bytes = excluded.bytes, updated_at = excluded.updated_at"));
    upsert.bind(1, asset.id)
        .bind(2, asset.poster_owner)
        .bind(3, asset.poster_id)
        .bind(4, asset.mime_type)
        .bind(5, asset.size_bytes)
        .bind_blob(6, asset.digest)
        .bind(7, asset.width)
        .bind(8, asset.height)
        .bind_blob(9, asset.bytes)
        .bind(10, now)
        .bind(11, now);
    return run(upsert);
}

}  // namespace vantarel::storage
