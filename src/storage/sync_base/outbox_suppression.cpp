/*
 * Switches `suppress_outbox` in the single row with id 1 of `portable_sync_runtime`. The updates
 * don't create that row, so seeding has to come first.
 */
#include "storage/sync_base/sync_base.hpp"

#include "storage/database/database.hpp"

namespace vantarel::storage {
Result<void> seed_outbox_suppression(Connection& connection) {
    return sql(connection.execute(
        "INSERT INTO portable_sync_runtime (id, suppress_outbox) VALUES (1, 0) ON CONFLICT (id) DO NOTHING"));
}

Result<void> raise_outbox_suppression(Connection& connection) {
    // Both run once per applied envelope, so they come from the connection's kept statements.
    return sql(connection.execute_kept("UPDATE portable_sync_runtime SET suppress_outbox = 1 WHERE id = 1"));
}

// The flag is a plain value, not a counter: after two raises, one lowering already clears it.
Result<void> lower_outbox_suppression(Connection& connection) {
    return sql(connection.execute_kept("UPDATE portable_sync_runtime SET suppress_outbox = 0 WHERE id = 1"));
}

Result<void> suppress_outbox_for_good(Connection& connection) { return raise_outbox_suppression(connection); }

}  // namespace vantarel::storage
