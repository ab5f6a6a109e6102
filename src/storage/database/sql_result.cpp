#include "storage/database/database.hpp"

#include <string>

namespace vantarel::storage {

namespace detail {
namespace {
// Inside a transaction already open on the connection (a snapshot read): the body as a savepoint of it,
// released when it succeeds, undone when it fails.
SqlResult<Result<void>> savepoint_on(Connection& c, FunctionRef<bool(Connection&)> body) {
    if (auto begun = c.execute_kept("SAVEPOINT nested_work"); !begun) return Unexpected(std::move(begun).error());
    Result<void> ended;
    const bool succeeded = body(c);
    if (succeeded) {
        if (auto released = c.execute_kept("RELEASE nested_work"); !released)
            ended = Unexpected(CoreError::database(std::move(released).error()));
    }
    if (!succeeded || !ended) {
        (void)c.execute("ROLLBACK TO nested_work");
        (void)c.execute("RELEASE nested_work");
    }
    return ended;
}

// Begins, runs the body and commits, or rolls back when the body or the commit fails.
SqlResult<Result<void>> transaction_on(Connection& c, TransactionBegin begin, FunctionRef<bool(Connection&)> body) {
    if (c.in_transaction()) return savepoint_on(c, body);
    const char* begin_text = begin == TransactionBegin::Immediate ? "BEGIN IMMEDIATE" : "BEGIN";
    if (auto begun = c.execute_kept(begin_text); !begun) return Unexpected(std::move(begun).error());
    Result<void> ended;
    const bool succeeded = body(c);
    if (succeeded) {
        if (auto committed = c.execute_kept("COMMIT"); !committed)
            ended = Unexpected(CoreError::database(std::move(committed).error()));
    }
    if ((!succeeded || !ended) && c.in_transaction()) (void)c.execute("ROLLBACK");
    return ended;
}
}  // namespace

Result<void> run_transaction(DatabasePool& pool, TransactionBegin begin, FunctionRef<bool(Connection&)> body) {
    auto outcome = pool.run([&](Connection& c) { return transaction_on(c, begin, body); });
    if (!outcome) return Unexpected(CoreError::database(std::move(outcome).error()));
    return std::move(*outcome);
}

Result<void> run_transaction_flushed_later(DatabasePool& pool, FunctionRef<bool(Connection&)> body) {
    auto outcome = pool.run([&](Connection& c) -> SqlResult<Result<void>> {
        // The level is a setting of the connection, read when it commits; it cannot change inside a
        // transaction. A synchronous statement takes or reports the level when it is compiled, so none
        // of them comes from the kept statements.
        auto level = Connection(c.handle()).query_int64("PRAGMA synchronous");
        if (!level) return Unexpected(std::move(level).error());
        const bool relaxed = level->value_or(0) > 1 && c.execute("PRAGMA synchronous = NORMAL");
        auto done = transaction_on(c, TransactionBegin::Deferred, body);
        if (relaxed) {
            // A connection left below its level would flush none of the later commits either.
            if (c.in_transaction()) (void)c.execute("ROLLBACK");
            if (auto restored = c.execute("PRAGMA synchronous = " + std::to_string(**level)); !restored)
                return Unexpected(std::move(restored).error());
        }
        return done;
    });
    if (!outcome) return Unexpected(CoreError::database(std::move(outcome).error()));
    return std::move(*outcome);
}
}  // namespace detail

Result<StorageTransaction> begin_deferred_transaction(DatabasePool& pool) {
    auto lease = VANTAREL_TRY(sql(pool.acquire_running([](Connection& c) { return c.execute_kept("BEGIN"); })));
    return StorageTransaction(std::move(lease));
}

Result<void> commit_deferred_transaction(StorageTransaction& transaction) {
    auto committed = transaction.run([](Connection& c) { return c.execute_kept("COMMIT"); });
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
