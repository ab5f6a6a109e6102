#include "storage/database/sql_result.hpp"

namespace vantarel::storage {

Result<StorageTransaction> begin_deferred_transaction(DatabasePool& pool) {
    auto lease = VANTAREL_TRY(sql(pool.acquire().get()));
    VANTAREL_TRY(sql(lease.execute([](Connection& c) { return c.execute("BEGIN"); }).get()));
    return StorageTransaction(std::move(lease));
}

Result<void> commit_deferred_transaction(StorageTransaction& transaction) {
    auto committed = transaction.run([](Connection& c) { return c.execute("COMMIT"); });
    // A transaction still open after a failed COMMIT is rolled back when the connection is let go.
    transaction.lease().release();
    return sql(std::move(committed));
}

void roll_back_deferred_transaction(StorageTransaction& transaction) {
    (void)transaction.run([](Connection& c) -> SqlResult<void> {
        if (c.in_transaction()) return c.execute("ROLLBACK");
        return {};
    });
}

}  // namespace vantarel::storage
