/*
 * Forwards to the storage layer's outbox row functions on the caller's connection, adding no
 * checks of its own.
 */
#include "portable/sync/outbox.hpp"

namespace vantarel::portable::sync {

Result<void> enqueue_outbox_entry(storage::Connection& connection, std::string_view entity_kind,
                                  std::string_view entity_id, bool tombstone, std::int64_t now_millis) {
    return storage::enqueue_outbox_row(connection, entity_kind, entity_id, tombstone, now_millis);
}

Result<std::vector<OutboxEntry>> read_outbox_entries(storage::Connection& connection, std::int64_t limit) {
    return storage::read_outbox_rows(connection, limit);
}

// The generations must be those read when packing: a row packed at 3 and edited since stands at 4,
// and must stay queued to be published.
Result<void> retire_outbox_entries(storage::Connection& connection,
                                   const std::vector<records::workspace::OutboxGeneration>& packed,
                                   std::optional<std::int64_t> last_position) {
    return storage::retire_outbox_rows(connection, packed, last_position);
}

}  // namespace vantarel::portable::sync
