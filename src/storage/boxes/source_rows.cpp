#include "storage/boxes/source_rows.hpp"

#include <string>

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

Result<void> move_source_references(Connection& c, std::string_view from, std::string_view to) {
    for (std::string_view table : {"boxes", "source_wall_posters", "managed_sync_entries"}) {
        auto update = VANTAREL_TRY(
            prepare(c, "UPDATE \"" + std::string(table) + "\" SET folder_source_id = ? WHERE folder_source_id = ?"));
        update.bind(1, to).bind(2, from);
        VANTAREL_TRY(run(update));
    }
    return {};
}

Result<std::optional<std::string>> find_other_portable_source_at_locator(Connection& c,
                                                                         const util::Sha256Digest& locator_hash,
                                                                         std::string_view except) {
    auto found = VANTAREL_TRY(prepare(c,
                                      "SELECT id FROM folder_sources WHERE locator_hash = ? AND id <> ? AND "
                                      "storage_scope = 'portable' ORDER BY id LIMIT 1"));
    found.bind_blob(1, locator_hash).bind(2, except);
    if (!VANTAREL_TRY(step(found))) return std::optional<std::string>();
    return std::optional<std::string>(found.column_text(0));
}

Result<void> delete_source_row(Connection& c, std::string_view id) {
    auto remove = VANTAREL_TRY(prepare(c, "DELETE FROM folder_sources WHERE id = ?"));
    remove.bind(1, id);
    return run(remove);
}

Result<std::optional<PortableSourceDescription>> read_portable_source_description(Connection& c, std::string_view id) {
    auto row = VANTAREL_TRY(prepare(c,
                                    "SELECT platform, locator_native, display_name, source_kind, managed FROM "
                                    "folder_sources WHERE id = ? AND storage_scope = 'portable'"));
    row.bind(1, id);
    if (!VANTAREL_TRY(step(row))) return std::optional<PortableSourceDescription>();
    const std::vector<std::uint8_t> locator = row.column_blob(1);
    return std::optional<PortableSourceDescription>(
        PortableSourceDescription{row.column_text(0), std::string(locator.begin(), locator.end()), row.column_text(2),
                                  row.column_text(3), row.column_int64(4) != 0});
}

Result<void> upsert_synchronised_source_row(Connection& c, const SynchronisedSourceRow& row) {
    auto upsert = VANTAREL_TRY(prepare(
        c,
        "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, identity_kind,\n"
        "    identity_value, status, last_seen_at, revision, created_at, updated_at, managed, source_kind,\n"
        "    sync_owned, sync_new_count)\n"
        "    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, 0, 0)\n"
        "ON CONFLICT(id) DO UPDATE SET platform = excluded.platform, locator_native = excluded.locator_native,\n"
        "    locator_hash = excluded.locator_hash, display_name = excluded.display_name,\n"
        "    identity_kind = excluded.identity_kind, identity_value = excluded.identity_value,\n"
        "    status = excluded.status, last_seen_at = excluded.last_seen_at, managed = excluded.managed,\n"
        "    source_kind = excluded.source_kind, revision = folder_sources.revision + 1,\n"
        "    updated_at = excluded.updated_at"));
    upsert.bind(1, row.id)
        .bind(2, row.platform)
        .bind_blob(3, bytes_of(row.native_locator))
        .bind_blob(4, row.locator_hash)
        .bind(5, row.display_name);
    if (row.identity_kind)
        upsert.bind(6, *row.identity_kind);
    else
        upsert.bind_null(6);
    if (row.identity_value)
        upsert.bind_blob(7, bytes_of(*row.identity_value));
    else
        upsert.bind_null(7);
    upsert.bind(8, row.available ? "available" : "offline");
    if (row.available)
        upsert.bind(9, row.now);
    else
        upsert.bind_null(9);
    upsert.bind(10, row.now).bind(11, row.now).bind(12, row.managed ? 1 : 0).bind(13, row.source_kind);
    return run(upsert);
}

}  // namespace vantarel::storage
