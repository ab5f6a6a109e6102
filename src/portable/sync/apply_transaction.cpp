#include "portable/sync/apply_transaction.hpp"

namespace vantarel::portable::sync {

namespace {
// Both run once per applied envelope, so they come from the connection's kept statements.
Result<void> run_kept(storage::Connection& connection, std::string_view text) {
    storage::Statement statement = VANTAREL_TRY(storage::prepare(connection, text));
    return storage::run(statement);
}
}  // namespace

Result<void> raise_outbox_suppression(storage::Connection& connection) {
    return run_kept(connection, "UPDATE portable_sync_runtime SET suppress_outbox = 1 WHERE id = 1");
}

Result<void> lower_outbox_suppression(storage::Connection& connection) {
    return run_kept(connection, "UPDATE portable_sync_runtime SET suppress_outbox = 0 WHERE id = 1");
}

}  // namespace vantarel::portable::sync
