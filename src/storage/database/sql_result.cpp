#include "storage/database/sql_result.hpp"

namespace vantarel::storage {

namespace detail {
namespace {
// The brackets of every transaction, compiled once per connection and kept.
SqlResult<void> run_kept(Connection& c, std::string_view text) {
    auto statement = c.prepare(text);
    if (!statement) return Unexpected(std::move(statement).error());
    return statement->run();
}
}  // namespace

Result<void> run_transaction(DatabasePool& pool, TransactionBegin begin, FunctionRef<bool(Connection&)> body) {
    const char* begin_text = begin == TransactionBegin::Immediate ? "BEGIN IMMEDIATE" : "BEGIN";
    auto outcome = pool.run([&](Connection& c) -> SqlResult<Result<void>> {
        if (auto begun = run_kept(c, begin_text); !begun) return Unexpected(std::move(begun).error());
        Result<void> ended;
        const bool succeeded = body(c);
        if (succeeded) {
            if (auto committed = run_kept(c, "COMMIT"); !committed)
                ended = Unexpected(CoreError::database(std::move(committed).error()));
        }
        if ((!succeeded || !ended) && c.in_transaction()) (void)c.execute("ROLLBACK");
        return ended;
    });
    if (!outcome) return Unexpected(CoreError::database(std::move(outcome).error()));
    return std::move(*outcome);
}
}  // namespace detail

Result<StorageTransaction> begin_deferred_transaction(DatabasePool& pool) {
    auto lease = VANTAREL_TRY(sql(pool.acquire().get()));
    VANTAREL_TRY(sql(lease.execute([](Connection& c) { return c.execute("BEGIN"); })));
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
