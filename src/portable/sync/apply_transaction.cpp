#include "portable/sync/apply_transaction.hpp"

namespace vantarel::portable::sync {

Result<void> raise_outbox_suppression(storage::Connection& connection) {
    return storage::sql(connection.execute("UPDATE portable_sync_runtime SET suppress_outbox = 1 WHERE id = 1"));
}

Result<void> lower_outbox_suppression(storage::Connection& connection) {
    return storage::sql(connection.execute("UPDATE portable_sync_runtime SET suppress_outbox = 0 WHERE id = 1"));
}

}  // namespace vantarel::portable::sync
