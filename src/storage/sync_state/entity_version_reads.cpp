/*
 * Looks up one entity's stored version by kind and id, and gives none when no row exists; a
 * deleted entity still yields its row, with the tombstone flag set.
 */
#include "storage/sync_state/sync_state.hpp"

#include "storage/database/database.hpp"

namespace vantarel::storage {

Result<std::optional<StoredEntityVersion>> find_entity_version(Connection& c, std::string_view entity_kind,
                                                               std::string_view entity_id) {
    Statement select = VANTAREL_TRY(
        prepare(c,
                "SELECT lamport_clock, device_id, operation_id, vector_clock_json, tombstone, payload_json "
                "FROM portable_entity_versions WHERE entity_kind = ? AND entity_id = ?"));
    select.bind(1, entity_kind).bind(2, entity_id);
    if (!VANTAREL_TRY(step(select))) return std::optional<StoredEntityVersion>();
    // Filled by position, so the SELECT and the struct must keep the same order. The payload
    // starts as none, which keeps NULL apart from an empty text.
    StoredEntityVersion out{select.column_int64(0), select.column_text(1),       select.column_text(2),
                            select.column_text(3),  select.column_int64(4) != 0, std::nullopt};
    if (!select.column_is_null(5)) out.payload_json = select.column_text(5);
    return std::optional<StoredEntityVersion>(std::move(out));
}

}  // namespace vantarel::storage
