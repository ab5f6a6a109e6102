/*
 * Holds the SQL for poster_assets: reading, inserting, replacing, removing, measuring and copying
 * artwork rows. An asset belongs to a poster through the pair of poster_owner and poster_id,
 * because normal and source posters live in separate tables. The three writes share one binding
 * helper, which ties their parameter numbers together. The functions work on the caller's
 * connection and open no transaction, so the caller groups them with the matching poster changes.
 */
#include "storage/posters/posters.hpp"

#include "storage/database/database.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "util/time.hpp"

namespace vantarel::storage {
namespace {

// Binds ?1 to ?9 in the column order of the writes below, and ?10 to `now`.
void bind_asset(Statement& s, const IncomingPosterAsset& asset, std::int64_t now) {
    // These numbers must stay in step with the SQL of every statement passed in. A statement uses
    // ?10 twice, so a new row gets equal created_at and updated_at from one binding.
    s.bind(1, asset.id)
        .bind(2, asset.poster_owner)
        .bind(3, asset.poster_id)
        .bind(4, asset.mime_type)
        .bind(5, asset.size_bytes)
        .bind_blob(6, asset.digest)
        .bind(7, asset.width)
        .bind(8, asset.height)
        .bind_blob(9, asset.bytes)
        .bind(10, now);
}

// Shared by the plain insert and the upsert by id. storage_scope is left out, so a row inserted
// through it takes the column's default.
constexpr std::string_view kInsertAsset =
    "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, height, bytes, "
    "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10)";

}  // namespace

Result<std::optional<PosterAssetColumns>> read_portable_poster_asset(Connection& c, std::string_view asset_id) {
    Statement row =
        VANTAREL_TRY(prepare(c,
                             "SELECT poster_owner, poster_id, mime_type, size_bytes, digest, width, height, "
                             "bytes FROM poster_assets WHERE id = ? AND storage_scope = 'portable'"));
    row.bind(1, asset_id);
    // No row means an unknown id or an asset outside portable storage; the caller gets an empty
    // optional for both.
    if (!VANTAREL_TRY(step(row))) return std::optional<PosterAssetColumns>();
    return std::optional<PosterAssetColumns>(
        PosterAssetColumns{row.column_text(0), row.column_text(1), row.column_text(2), row.column_int64(3),
                           row.column_blob(4), row.column_int64(5), row.column_int64(6), row.column_blob(7)});
}

// Matches on the asset's id, so the same asset arriving twice updates its row, even if it now
// names another poster. created_at is not in the update list and survives. If the named poster
// already has artwork under a different id, the pair's uniqueness is violated and the statement
// fails.
Result<void> upsert_incoming_poster_asset(Connection& c, const IncomingPosterAsset& asset) {
    Statement upsert = VANTAREL_TRY(prepare(
        c, std::string(kInsertAsset) +
               " ON CONFLICT(id) DO UPDATE SET poster_owner = excluded.poster_owner, poster_id = excluded.poster_id, "
               "mime_type = excluded.mime_type, size_bytes = excluded.size_bytes, digest = excluded.digest, "
               "width = excluded.width, height = excluded.height, bytes = excluded.bytes, "
               "updated_at = excluded.updated_at"));
    bind_asset(upsert, asset, util::utc_now_millis());
    return run(upsert);
}

// Has no conflict clause: an id already stored, or a poster that already has artwork, makes it
// fail. The time comes from the caller, so that rows written together can share one stamp.
Result<void> insert_poster_asset(Connection& c, const IncomingPosterAsset& asset, std::int64_t now) {
    Statement insert = VANTAREL_TRY(prepare(c, kInsertAsset));
    bind_asset(insert, asset, now);
    return run(insert);
}

// Matches on the poster and not on the asset id, which keeps one artwork per poster. If a poster
// has asset A1 and A2 is stored for it, the same row remains with id A2, the new bytes and scope,
// and A1's created_at. An id already used by another poster's asset is not covered by the conflict
// clause and fails.
Result<void> replace_poster_artwork_row(Connection& c, const IncomingPosterAsset& asset, std::string_view storage_scope,
                                        std::int64_t now) {
    auto upsert = VANTAREL_TRY(prepare(c,
                                       "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, "
                                       "size_bytes, digest, width, height, bytes, created_at, updated_at, "
                                       "storage_scope) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10, ?11) "
                                       "ON CONFLICT (poster_owner, poster_id) DO UPDATE SET id = excluded.id, "
                                       "mime_type = excluded.mime_type, size_bytes = excluded.size_bytes, "
                                       "digest = excluded.digest, width = excluded.width, height = "
                                       "excluded.height, bytes = excluded.bytes, updated_at = excluded.updated_at, "
                                       "storage_scope = excluded.storage_scope"));
    bind_asset(upsert, asset, now);
    // Bound here and not in bind_asset, whose other statements have only ten parameters.
    upsert.bind(11, storage_scope);
    return run(upsert);
}

Result<bool> remove_poster_asset(Connection& c, PosterOwner owner, std::string_view poster_id) {
    auto remove = VANTAREL_TRY(prepare(c, "DELETE FROM poster_assets WHERE poster_owner = ? AND poster_id = ?"));
    remove.bind(1, poster_owner_text(owner)).bind(2, poster_id);
    VANTAREL_TRY(run(remove));
    // The owner and id pair is unique, so the count is 1 or 0, and false means there was nothing
    // to remove.
    return c.changes() == 1;
}

Result<bool> poster_has_artwork(Connection& c, PosterOwner owner, std::string_view poster_id) {
    auto row = VANTAREL_TRY(prepare(c, "SELECT 1 FROM poster_assets WHERE poster_owner = ? AND poster_id = ?"));
    row.bind(1, poster_owner_text(owner)).bind(2, poster_id);
    // The step's own answer is the result: true when a row was found, false when there is none.
    return step(row);
}

Result<std::optional<PosterArtworkImage>> read_poster_artwork_image(Connection& c, std::string_view poster_id) {
    // An id names one poster; the owner order only keeps the answer stable should both kinds hold it.
    auto art = VANTAREL_TRY(prepare(c,
                                    "SELECT mime_type, bytes FROM poster_assets WHERE poster_id = ? "
                                    "ORDER BY poster_owner LIMIT 1"));
    art.bind(1, poster_id);
    if (!VANTAREL_TRY(step(art))) return std::optional<PosterArtworkImage>();
    // A null column is reported as corrupt data, so it cannot pass for an empty type or empty
    // image.
    if (art.column_is_null(0) || art.column_is_null(1)) return Unexpected(CoreError(ErrorKind::CorruptData));
    return std::optional<PosterArtworkImage>(PosterArtworkImage{art.column_text(0), art.column_blob(1)});
}

// Adds up the stored artwork sizes of one room, leaving out the given poster, so that its present
// artwork does not count against a replacement. With 300 bytes on poster A and 200 on poster B,
// asking for A gives 200. Assets carry no room, so each is traced through its poster's segment, in
// the table its owner names. Owner and id are compared together, so a poster of the other kind
// with the same id would still count.
Result<std::int64_t> world_artwork_bytes_besides(Connection& c, std::string_view room_id, PosterOwner owner,
                                                 std::string_view poster_id) {
    auto budget = VANTAREL_TRY(prepare(c,
                                       "SELECT COALESCE(SUM(a.size_bytes), 0) FROM poster_assets AS a WHERE "
                                       "NOT (a.poster_owner = ?2 AND a.poster_id = ?3) AND ("
                                       "(a.poster_owner = 'normal' AND a.poster_id IN (SELECT p.id FROM "
                                       "wall_posters AS p JOIN plan_segments AS seg ON seg.id = p.segment_id "
                                       "WHERE seg.room_id = ?1)) OR (a.poster_owner = 'source' AND a.poster_id IN "
                                       "(SELECT p.id FROM source_wall_posters AS p JOIN plan_segments AS seg ON "
                                       "seg.id = p.segment_id WHERE seg.room_id = ?1)))"));
    budget.bind(1, room_id).bind(2, poster_owner_text(owner)).bind(3, poster_id);
    // An aggregate without GROUP BY yields exactly one row, so the step's answer needs no test.
    // SUM over no rows is null, which COALESCE turns into 0.
    VANTAREL_TRY(step(budget));
    return budget.column_int64(0);
}

// clang-format off
// The world copy's statement: the artwork of the posters and mounted sources the copy takes.
constexpr const char* kCopyWorldAssets =
    "INSERT INTO {T}.poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, height, "
    "bytes, created_at, updated_at) "
    "SELECT " VANTAREL_COPIED_ROW_ID("a.id") ", a.poster_owner, " VANTAREL_COPIED_ROW_ID("a.poster_id") ", "
    "a.mime_type, a.size_bytes, a.digest, a.width, a.height, a.bytes, ?3, ?3 FROM {S}.poster_assets a "
    "WHERE (a.poster_owner = 'normal' AND EXISTS (SELECT 1 FROM {S}.wall_posters p "
    "JOIN {S}.plan_segments s ON s.id = p.segment_id WHERE p.id = a.poster_id AND s.room_id = ?2)) "
    "OR (a.poster_owner = 'source' AND EXISTS (SELECT 1 FROM {S}.source_wall_posters w "
    "JOIN {S}.plan_segments s ON s.id = w.segment_id JOIN {S}.folder_sources f ON f.id = w.folder_source_id "
    "WHERE w.id = a.poster_id AND s.room_id = ?2 AND f.storage_scope = 'portable'))";
// clang-format on

Result<void> copy_world_poster_assets(Connection& c, const WorldRowsCopy& copy) {
    // The asset id and the poster id go through the same id macro, so a copied asset matches its
    // copied poster only while the poster copy derives ids in the same way. Artwork of a mounted
    // source is taken only if its folder source is portable; normal posters need only hang in the
    // copied room. Both times are set to ?3, while size, digest and bytes are carried over
    // unchanged.
    return run_world_rows_copy(c, kCopyWorldAssets, copy);
}

}  // namespace vantarel::storage
