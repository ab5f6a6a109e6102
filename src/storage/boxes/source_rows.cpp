#include "storage/boxes/source_rows.hpp"

#include "json/describe.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/database/sql_result.hpp"

namespace vantarel::storage {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

void bind_identity(Statement& statement, int kind_index, const std::optional<SourceIdentity>& identity) {
    if (!identity) {
        statement.bind_null(kind_index).bind_null(kind_index + 1);
        return;
    }
    statement.bind(kind_index, identity->kind).bind_blob(kind_index + 1, identity->value);
}

}  // namespace

SqlResult<void> insert_source_row(Connection& c, const NewSourceRow& row) {
    auto insert = c.prepare(
        "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, identity_kind, "
        "identity_value, status, source_kind, managed, last_seen_at, revision, created_at, updated_at, "
        "storage_scope, local_world_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?13, ?8, ?9, ?14, 1, ?10, ?10, "
        "?11, ?12)");
    if (!insert) return Unexpected(std::move(insert).error());
    insert->bind(1, row.id).bind(2, row.platform).bind_blob(3, bytes_of(row.native_locator));
    insert->bind_blob(4, row.locator_hash).bind(5, row.display_name);
    bind_identity(*insert, 6, row.identity);
    insert->bind(8, json::wire_name(row.kind)).bind(9, row.managed ? 1 : 0).bind(10, row.now);
    insert->bind(11, row.local_world_id ? "local_world" : "portable");
    if (row.local_world_id)
        insert->bind(12, *row.local_world_id);
    else
        insert->bind_null(12);
    insert->bind(13, row.missing ? "missing" : "available");
    if (row.missing)
        insert->bind_null(14);
    else
        insert->bind(14, row.now);
    return insert->run();
}

Result<void> refresh_source_row(Connection& c, std::string_view id, std::string_view display_name,
                                const std::optional<SourceIdentity>& identity, std::int64_t now) {
    auto update = VANTAREL_TRY(prepare(
        c,
        "UPDATE folder_sources SET display_name = ?, identity_kind = ?, identity_value = ?, status = 'available', "
        "last_seen_at = ?, revision = revision + 1, updated_at = ? WHERE id = ?"));
    update.bind(1, display_name);
    bind_identity(update, 2, identity);
    update.bind(4, now).bind(5, now).bind(6, id);
    return run(update);
}

Result<void> record_portable_source_alias(Connection& c, std::string_view id, std::int64_t now) {
    auto alias = VANTAREL_TRY(
        prepare(c,
                "INSERT INTO portable_source_aliases (alias_source_id, canonical_source_id, tombstone, updated_at) "
                "VALUES (?1, ?1, 0, ?2) ON CONFLICT(alias_source_id) DO UPDATE SET "
                "canonical_source_id = excluded.canonical_source_id, tombstone = 0, updated_at = excluded.updated_at"));
    alias.bind(1, id).bind(2, now);
    return run(alias);
}

Result<std::optional<SourceAtLocator>> find_source_at_locator(Connection& c, const util::Sha256Digest& locator_hash) {
    auto found =
        VANTAREL_TRY(prepare(c, "SELECT id, source_kind, storage_scope FROM folder_sources WHERE locator_hash = ?"));
    found.bind_blob(1, locator_hash);
    if (!VANTAREL_TRY(step(found))) return std::optional<SourceAtLocator>();
    const RowColumns columns(found);
    SourceAtLocator source;
    source.kind = VANTAREL_TRY(columns.enumerated<records::SourceKind>("source_kind"));
    source.storage_scope = VANTAREL_TRY(columns.text("storage_scope"));
    source.id = VANTAREL_TRY(columns.text("id"));
    return std::optional<SourceAtLocator>(std::move(source));
}

}  // namespace vantarel::storage
