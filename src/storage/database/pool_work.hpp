#pragma once
// Work on the pool's connection outside any explicit transaction, for the reads and single-statement
// writes that need none: each statement commits on its own, together with what its triggers do.

#include <type_traits>
#include <utility>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// Runs work(Connection&) -> Result<T> on the pool and waits for it; a connection that cannot be had is
// the database failure.
template <class F>
auto run_on_pool(DatabasePool& pool, F&& work) -> std::invoke_result_t<F&, Connection&> {
    using R = std::invoke_result_t<F&, Connection&>;
    auto outcome = pool.run([&work](Connection& c) -> SqlResult<R> { return SqlResult<R>(work(c)); });
    if (!outcome) return Unexpected(CoreError::database(std::move(outcome).error()));
    return std::move(*outcome);
}

}  // namespace vantarel::storage
