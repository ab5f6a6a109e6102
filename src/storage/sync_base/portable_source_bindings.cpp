/*
 * Stores, finds and moves this device's binding of a source, one row per source id. Locators and
 * identity values travel as raw bytes in blobs, and the hash is checked for its length when read.
 * For a rebuild of the sources the order is fixed: keep the bindings aside, put them back, and
 * remove the orphans once the sources are in place again.
 */
#include "storage/sync_base/sync_base.hpp"

#include <algorithm>

#include "storage/database/database.hpp"
#include "util/bytes.hpp"
#include "util/time.hpp"

namespace vantarel::storage {

Result<void> insert_portable_source_binding(Connection& c, std::string_view portable_source_id,
                                            const PortableSourceBinding& binding) {
    auto upsert = VANTAREL_TRY(
        prepare(c,
                "INSERT INTO portable_source_bindings (portable_source_id, platform, locator_native, locator_hash, "
                "identity_kind, identity_value, available, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                "ON CONFLICT(portable_source_id) DO UPDATE SET platform = excluded.platform, "
                "locator_native = excluded.locator_native, locator_hash = excluded.locator_hash, "
                "identity_kind = excluded.identity_kind, identity_value = excluded.identity_value, "
                "available = excluded.available, updated_at = excluded.updated_at"));
    // The locator goes in as a blob so that its bytes come back exactly as given, with no text
    // encoding applied; the identity value below is treated likewise.
    upsert.bind(1, portable_source_id).bind(2, binding.platform).bind_blob(3, util::as_bytes(binding.locator_native));
    upsert.bind_blob(4, binding.locator_hash);
    bind_optional(upsert, 5, binding.identity_kind);
    if (binding.identity_value)
        upsert.bind_blob(6, util::as_bytes(*binding.identity_value));
    else
        upsert.bind_null(6);
    upsert.bind(7, binding.available ? 1 : 0).bind(8, util::now_unix_millis());
    return run(upsert);
}

Result<std::optional<PortableSourceBinding>> find_portable_source_binding(Connection& c,
                                                                          std::string_view portable_source_id) {
    auto select =
        VANTAREL_TRY(prepare(c,
                             "SELECT platform, locator_native, locator_hash, identity_kind, identity_value, available "
                             "FROM portable_source_bindings WHERE portable_source_id = ?"));
    select.bind(1, portable_source_id);
    if (!VANTAREL_TRY(step(select))) return std::optional<PortableSourceBinding>();
    PortableSourceBinding binding;
    binding.platform = select.column_text(0);
    const std::vector<std::uint8_t> native = select.column_blob(1);
    binding.locator_native.assign(native.begin(), native.end());
    const std::vector<std::uint8_t> hash = select.column_blob(2);
    // Has to come before the copy, which writes as many bytes as the blob holds: 40 bytes would
    // run past the 32-byte digest, and 20 would leave its last 12 bytes zero and pass for a real
    // hash.
    if (hash.size() != binding.locator_hash.size())
        return Unexpected(CoreError::database_invariant("source binding hash is not 32 bytes"));
    std::copy(hash.begin(), hash.end(), binding.locator_hash.begin());
    if (!select.column_is_null(3)) binding.identity_kind = select.column_text(3);
    if (!select.column_is_null(4)) {
        const std::vector<std::uint8_t> identity = select.column_blob(4);
        binding.identity_value = std::string(identity.begin(), identity.end());
    }
    binding.available = select.column_int64(5) != 0;
    return std::optional<PortableSourceBinding>(std::move(binding));
}

Result<void> remove_portable_source_binding(Connection& c, std::string_view portable_source_id) {
    auto remove = VANTAREL_TRY(prepare(c, "DELETE FROM portable_source_bindings WHERE portable_source_id = ?"));
    remove.bind(1, portable_source_id);
    return run(remove);
}

Result<std::int64_t> count_unavailable_source_bindings(Connection& c) {
    return count_of(c, "SELECT COUNT(*) FROM portable_source_bindings WHERE available = 0");
}

// Copies first and deletes second, since the copy reads the row of `from`. The stored `updated_at`
// is taken over, not renewed. If `from` has no binding, both statements do nothing and that of
// `to` stays.
Result<void> move_portable_source_binding(Connection& c, std::string_view from, std::string_view to) {
    VANTAREL_TRY(
        run_bound(c,
                  "INSERT INTO portable_source_bindings (portable_source_id, platform, locator_native, locator_hash, "
                  "identity_kind, identity_value, available, updated_at) SELECT ?, platform, locator_native, "
                  "locator_hash, identity_kind, identity_value, available, updated_at FROM portable_source_bindings "
                  "WHERE portable_source_id = ? ON CONFLICT(portable_source_id) DO NOTHING",
                  {to, from}));
    return remove_portable_source_binding(c, from);
}

// The copy is a temporary table, visible to this connection only, so the same connection has to
// put it back. CREATE TABLE AS takes over no foreign keys, so a cascade from deleted sources
// doesn't reach it. The DROP clears a copy left by an earlier run.
Result<void> keep_source_bindings_aside(Connection& c) {
    return sql(
        c.execute("DROP TABLE IF EXISTS temp.kept_source_bindings;"
                  "CREATE TEMP TABLE kept_source_bindings AS SELECT * FROM main.portable_source_bindings;"));
}

// Needs a preceding keep_source_bindings_aside, as the copy is dropped at the end. `SELECT *`
// matches columns by position, so the table's layout mustn't change in between. A source that
// already has a binding again keeps that one.
Result<void> put_source_bindings_back(Connection& c) {
    return sql(
        c.execute("INSERT OR IGNORE INTO main.portable_source_bindings SELECT * FROM temp.kept_source_bindings;"
                  "DROP TABLE temp.kept_source_bindings;"));
}

// Run too early, while `folder_sources` is still empty, this would delete every binding, since no
// id is in an empty list.
Result<void> remove_bindings_of_missing_sources(Connection& c) {
    return sql(c.execute(
        "DELETE FROM main.portable_source_bindings WHERE portable_source_id NOT IN (SELECT id FROM main.folder_sources);"));
}

}  // namespace vantarel::storage
