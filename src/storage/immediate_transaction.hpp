#pragma once
// The transaction of the commands that make a new world: begun with "BEGIN IMMEDIATE" so that the write
// lock is taken before the first read, without retries of its own (a busy database is the caller's
// retryable error), committed when the body succeeds and rolled back when it or the commit fails.

#include <type_traits>
#include <utility>

#include "error/result.hpp"
#include "storage/database.hpp"

namespace vantarel::storage {

// Runs body(Connection&) -> Result<T> on the pool inside "BEGIN IMMEDIATE" ... "COMMIT".
template <class F>
auto run_in_immediate_transaction(DatabasePool& pool, F&& body) -> std::invoke_result_t<F&, Connection&> {
    using R = std::invoke_result_t<F&, Connection&>;
    auto outcome = pool.run([&body](Connection& c) -> SqlResult<R> {
                           if (auto begun = c.execute("BEGIN IMMEDIATE"); !begun)
                               return SqlResult<R>(R(Unexpected(CoreError::database(std::move(begun).error()))));
                           R done = body(c);
                           if (done) {
                               if (auto committed = c.execute("COMMIT"); !committed)
                                   done = Unexpected(CoreError::database(std::move(committed).error()));
                           }
                           if (!done && c.in_transaction()) (void)c.execute("ROLLBACK");
                           return SqlResult<R>(std::move(done));
                       }).get();
    if (!outcome) return Unexpected(CoreError::database(std::move(outcome).error()));
    return std::move(*outcome);
}

}  // namespace vantarel::storage
