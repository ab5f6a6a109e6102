#pragma once
// Work on the pool's connection outside any explicit transaction, for the reads and single-statement
// writes that need none: each statement commits on its own, together with what its triggers do.

#include <optional>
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

// Runs body() -> Result<T> as one snapshot read of the pool: every read it makes through the pool sees
// the same state of the database, so a composite answer never mixes rows from before and after another
// caller's change (see DatabasePool::read_in_one_snapshot).
template <class F>
auto read_in_one_snapshot(DatabasePool& pool, F&& body) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    std::optional<R> out;
    auto ran = pool.read_in_one_snapshot([&] { out.emplace(body()); });
    if (!ran) return Unexpected(CoreError::database(std::move(ran).error()));
    return std::move(*out);
}

}  // namespace vantarel::storage
