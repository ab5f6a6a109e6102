#pragma once
// The transaction a floor-plan change runs in: the pool's deferred one ("BEGIN"), since the write gate the
// change holds and the pool's single connection already keep every other writer out until the commit.

#include <type_traits>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::commands::segments {

using storage::sql;

// Runs work(Connection&), which gives a Result, on the transaction's connection and waits for it.
template <class F>
auto on_connection(storage::StorageTransaction& transaction, F&& work) {
    return storage::run_in(transaction, std::forward<F>(work));
}

// Begins the transaction, runs body(StorageTransaction&), which gives a Result, and commits when it
// succeeds. When the body or the commit fails nothing stays written.
template <class F>
auto in_plan_transaction(storage::DatabasePool& pool, F&& body)
    -> std::invoke_result_t<F&, storage::StorageTransaction&> {
    auto transaction = VANTAREL_TRY(storage::begin_deferred_transaction(pool));
    auto out = body(transaction);
    if (!out) return out;
    VANTAREL_TRY(storage::commit_deferred_transaction(transaction));
    return out;
}

}  // namespace vantarel::commands::segments
