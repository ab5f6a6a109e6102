#pragma once
// The bracket in which rows that came from other devices (or from a repair) are written: outbox
// recording is switched off for exactly the length of one transaction, raised as its first write and
// lowered as its last before the commit, so the raised flag is never seen outside it and any rollback
// undoes it.

#include <optional>
#include <type_traits>
#include <utility>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/sync_base/sync_base.hpp"

namespace vantarel::portable::sync {

// Runs body(Connection&) -> Result<T> inside the transaction the connection already has open, outbox
// recording raised before the body and lowered after it: for a caller that reads before its first write.
// A failure leaves the flag to the transaction's rollback.
template <class F>
auto in_portable_apply_bracket(storage::Connection& connection, F&& body)
    -> std::invoke_result_t<F&, storage::Connection&> {
    if (auto raised = storage::raise_outbox_suppression(connection); !raised)
        return Unexpected(std::move(raised).error());
    auto done = body(connection);
    if (!done) return done;
    if (auto lowered = storage::lower_outbox_suppression(connection); !lowered)
        return Unexpected(std::move(lowered).error());
    return done;
}

// Runs body(Connection&) -> Result<T> in a transaction begun with "BEGIN IMMEDIATE", foreign keys
// deferred to the commit and outbox recording suppressed; committed when the body succeeds, rolled back
// (the flag with it) when it or the commit fails.
template <class F>
auto in_portable_apply_transaction(storage::DatabasePool& pool, F&& body)
    -> std::invoke_result_t<F&, storage::Connection&> {
    return storage::run_in_immediate_transaction(
        pool, [&](storage::Connection& connection) -> std::invoke_result_t<F&, storage::Connection&> {
            if (auto deferred = storage::defer_foreign_keys(connection); !deferred)
                return Unexpected(std::move(deferred).error());
            return in_portable_apply_bracket(connection, body);
        });
}

}  // namespace vantarel::portable::sync
