/*
 * Reads the rows a world export needs, each query through the connection pool. The poster and
 * source queries share each_row, which binds one id, steps through the result and lets a callback
 * decode each row; the first error from a step or a callback ends the query and reaches the
 * caller. Results are built in locals that the callbacks capture, so a failed read returns no
 * partial result.
 */
#include "storage/package_export/export_rows.hpp"

#include "storage/database/database.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/world_rows/world_rows.hpp"

namespace vantarel::storage {
namespace {

// Runs `sql` with `room_id` bound to every parameter and hands each row to `read`.
template <class Read>
Result<void> each_row(DatabasePool& pool, std::string_view sql, std::string_view room_id, int parameters, Read read) {
    // The `parameters` count must equal the number of placeholders in `sql`, as each of them gets
    // the same value. The poster query passes an asset id here, so the value need not be a room.
    return run_on_pool(pool, [&](Connection& c) -> Result<void> {
        auto statement = VANTAREL_TRY(prepare(c, sql));
        for (int i = 1; i <= parameters; ++i) statement.bind(i, room_id);
        while (VANTAREL_TRY(step(statement))) VANTAREL_TRY(read(RowColumns(statement)));
        return {};
    });
}

Result<std::vector<std::uint8_t>> blob(const RowColumns& c, std::string_view column) {
    // A column absent from the result and a column of another storage class fail alike, so NULL is
    // an error here. An empty blob is accepted.
    const auto index = c.find(column);
    if (!index || c.statement().column_class(*index) != Statement::StorageClass::Blob)
        return Unexpected(CoreError::database(SqlFailure::layer("a blob column holds no blob")));
    return c.statement().column_blob(*index);
}

}  // namespace

Result<std::optional<std::string>> read_export_world_name(DatabasePool& pool, std::string_view room_id) {
    return run_on_pool(pool, [&](Connection& c) { return read_world_name(c, room_id); });
}

Result<std::optional<StoredPosterAsset>> read_export_poster_asset(DatabasePool& pool, std::string_view asset_id) {
    std::optional<StoredPosterAsset> asset;
    // No matching row means the callback never runs and `asset` stays empty, which the caller sees
    // as a success without a value.
    VANTAREL_TRY(each_row(pool,
                          "SELECT id, poster_owner, poster_id, mime_type, size_bytes, digest, width, height, bytes, "
                          "storage_scope FROM poster_assets WHERE id = ? LIMIT 1",
                          asset_id, 1, [&](const RowColumns& c) -> Result<void> {
                              StoredPosterAsset a;
                              a.id = VANTAREL_TRY(c.text("id"));
                              a.storage_scope = VANTAREL_TRY(c.text("storage_scope"));
                              // The scope is decoded first because it decides whether the rest may
                              // be read. For a local world the other columns are not touched, so a
                              // NULL in them cannot fail the read.
                              if (a.storage_scope != "local_world") {
                                  a.poster_owner = VANTAREL_TRY(c.text("poster_owner"));
                                  a.poster_id = VANTAREL_TRY(c.text("poster_id"));
                                  a.mime_type = VANTAREL_TRY(c.text("mime_type"));
                                  a.size_bytes = VANTAREL_TRY(c.int64("size_bytes"));
                                  a.digest = VANTAREL_TRY(blob(c, "digest"));
                                  a.width = VANTAREL_TRY(c.int64("width"));
                                  a.height = VANTAREL_TRY(c.int64("height"));
                                  a.bytes = VANTAREL_TRY(blob(c, "bytes"));
                              }
                              asset = std::move(a);
                              return {};
                          }));
    return asset;
}

Result<std::map<std::string, PortableSourceRow>> read_portable_source_rows(DatabasePool& pool,
                                                                           std::string_view room_id) {
    std::map<std::string, PortableSourceRow> rows;
    VANTAREL_TRY(
        each_row(pool,
                 "SELECT b.id AS object_id, b.folder_source_id AS source_id, s.display_name, s.source_kind "
                 "FROM boxes AS b JOIN folder_sources AS s ON s.id = b.folder_source_id "
                 "WHERE b.room_id = ? AND s.storage_scope = 'portable' "
                 "UNION ALL "
                 "SELECT p.box_id AS object_id, p.folder_source_id AS source_id, s.display_name, s.source_kind "
                 "FROM source_wall_posters AS p JOIN plan_segments AS seg ON seg.id = p.segment_id "
                 "JOIN folder_sources AS s ON s.id = p.folder_source_id "
                 "WHERE seg.room_id = ? AND s.storage_scope = 'portable'",
                 room_id, 2, [&](const RowColumns& c) -> Result<void> {
                     PortableSourceRow row;
                     row.object_id = VANTAREL_TRY(c.text("object_id"));
                     row.source_id = VANTAREL_TRY(c.text("source_id"));
                     row.display_name = VANTAREL_TRY(c.text("display_name"));
                     row.source_kind = VANTAREL_TRY(c.enumerated<records::SourceKind>("source_kind"));
                     // The key is copied out before the row is moved into the map, as the move may
                     // empty row.object_id. If box b1 comes up twice, insert_or_assign overwrites
                     // the first row, where emplace would have kept it.
                     std::string key = row.object_id;
                     rows.insert_or_assign(std::move(key), std::move(row));
                     return {};
                 }));
    return rows;
}

}  // namespace vantarel::storage
