/*
 * Writes one source's binding as a single upsert, turning the optional identity fields into nulls
 * and stamping the row with the current time.
 */
#include "storage/sync_state/portable_source_bindings.hpp"

#include "storage/database/sql_result.hpp"
#include "util/bytes.hpp"
#include "util/time.hpp"

namespace vantarel::storage {

Result<void> insert_portable_source_binding(Connection& c, std::string_view portable_source_id,
                                            const PortableSourceBinding& binding) {
    // Despite the function's name an existing row is replaced in every column but its id. Nothing
    // is merged: a binding without an identity clears the one stored before.
    auto upsert = VANTAREL_TRY(
        prepare(c,
                "INSERT INTO portable_source_bindings (portable_source_id, platform, locator_native, locator_hash, "
                "identity_kind, identity_value, available, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
                "ON CONFLICT(portable_source_id) DO UPDATE SET platform = excluded.platform, "
                "locator_native = excluded.locator_native, locator_hash = excluded.locator_hash, "
                "identity_kind = excluded.identity_kind, identity_value = excluded.identity_value, "
                "available = excluded.available, updated_at = excluded.updated_at"));
    // The locator is bound as a blob, so its bytes are stored as they are and not treated as text.
    upsert.bind(1, portable_source_id).bind(2, binding.platform).bind_blob(3, util::as_bytes(binding.locator_native));
    upsert.bind_blob(4, binding.locator_hash);
    bind_optional(upsert, 5, binding.identity_kind);
    // Kind and value are bound independently; nothing here requires both to be present.
    if (binding.identity_value)
        upsert.bind_blob(6, util::as_bytes(*binding.identity_value));
    else
        upsert.bind_null(6);
    upsert.bind(7, binding.available ? 1 : 0).bind(8, util::now_unix_millis());
    return run(upsert);
}

}  // namespace vantarel::storage
