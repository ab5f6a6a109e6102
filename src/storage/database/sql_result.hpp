#pragma once
// Turning the SQL layer's results into the core's: every failure of a statement, a row read, a begin or a
// commit is a Database error carrying the engine's failure. And the pool's transactions: as one body, or
// the ordinary deferred one held open across several steps (work between them, such as a key
// derivation, keeps the connection meanwhile).

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/database/transaction.hpp"

namespace vantarel::storage {

template <class T>
Result<T> sql(Expected<T, SqlFailure> result) {
    if (!result) return Unexpected(CoreError::database(std::move(result).error()));
    return std::move(*result);
}

inline Result<void> sql(Expected<std::monostate, SqlFailure> result) {
    if (!result) return Unexpected(CoreError::database(std::move(result).error()));
    return {};
}

inline Result<Statement> prepare(Connection& connection, std::string_view text) {
    return sql(connection.prepare(text));
}
// True while a row is available.
inline Result<bool> step(Statement& statement) { return sql(statement.step()); }
inline Result<void> run(Statement& statement) { return sql(statement.run()); }
// Runs a statement and resets it whatever it gives, so that texts bound unowned are let go before the
// caller's bytes are.
inline Result<void> run_and_release(Statement& statement) {
    Result<void> ran = run(statement);
    (void)statement.reset();
    return ran;
}
// The statement held in `slot` for a caller whose every run of it ends in run_and_release: prepared at
// its first use, already reset for every later one.
inline Result<Statement*> kept_released_statement(Connection& connection, std::optional<Statement>& slot,
                                                  std::string_view text) {
    if (!slot) slot.emplace(VANTAREL_TRY(prepare(connection, text)));
    return &*slot;
}
// The same for a reader that runs it many times: the last row read and the bindings cleared for every
// later run.
inline Result<Statement*> kept_statement(Connection& connection, std::optional<Statement>& slot,
                                         std::string_view text) {
    Statement* statement = VANTAREL_TRY(kept_released_statement(connection, slot, text));
    (void)statement->reset();
    return statement;
}
// Runs `text` once with `values` bound to its parameters in order.
inline Result<void> run_bound(Connection& connection, std::string_view text,
                              std::initializer_list<std::string_view> values) {
    Statement statement = VANTAREL_TRY(prepare(connection, text));
    int index = 0;
    for (std::string_view value : values) statement.bind(++index, value);
    return run(statement);
}
// The one number a "SELECT count(*) …" answers; 0 when it answers no row.
inline Result<std::int64_t> count_of(Connection& connection, std::string_view text) {
    auto count = connection.query_int64(text);
    if (!count) return Unexpected(CoreError::database(std::move(count).error()));
    return count->value_or(0);
}

// How a transaction begins: "BEGIN" takes the write lock at the first write, which suffices under the
// write gate; "BEGIN IMMEDIATE" takes it before the first read, for the commands that make a new world.
// Neither retries on its own: a busy database is the caller's retryable error.
enum class TransactionBegin { Deferred, Immediate };

namespace detail {
// Begins as `begin`, runs `body` (true when it succeeded) and commits, or rolls back when it or the commit
// fails. A failure of the pool, the begin or the commit is the answer; the body's own is the body's.
Result<void> run_transaction(DatabasePool& pool, TransactionBegin begin, FunctionRef<bool(Connection&)> body);
// The same, deferred, committed without a flush of its own (synchronous NORMAL for this one commit).
Result<void> run_transaction_flushed_later(DatabasePool& pool, FunctionRef<bool(Connection&)> body);
}  // namespace detail

// Runs body(Connection&) -> Result<T> on the pool inside a transaction begun as `begin`: committed when
// it succeeds, rolled back when it or the commit fails.
template <class F>
auto run_in_transaction(DatabasePool& pool, TransactionBegin begin, F&& body) -> std::invoke_result_t<F&, Connection&> {
    using R = std::invoke_result_t<F&, Connection&>;
    std::optional<R> done;
    auto ran = detail::run_transaction(pool, begin, [&](Connection& c) {
        done.emplace(body(c));
        return done->has_value();
    });
    if (!ran) return Unexpected(std::move(ran).error());
    return std::move(*done);
}

template <class F>
auto run_in_deferred_transaction(DatabasePool& pool, F&& body) -> std::invoke_result_t<F&, Connection&> {
    return run_in_transaction(pool, TransactionBegin::Deferred, std::forward<F>(body));
}

// A deferred transaction for facts the next flush may carry: it is committed and seen at once, but its
// commit does not wait for the disk. The write-ahead log keeps commits in order, so the next flushed
// commit or checkpoint makes it durable with everything before it, and a power cut in between loses at
// most such commits at the end, never the database's consistency. Only for facts that are recorded again
// whenever they are looked at, such as a source's availability.
template <class F>
auto run_in_transaction_flushed_later(DatabasePool& pool, F&& body) -> std::invoke_result_t<F&, Connection&> {
    using R = std::invoke_result_t<F&, Connection&>;
    std::optional<R> done;
    auto ran = detail::run_transaction_flushed_later(pool, [&](Connection& c) {
        done.emplace(body(c));
        return done->has_value();
    });
    if (!ran) return Unexpected(std::move(ran).error());
    return std::move(*done);
}

template <class F>
auto run_in_immediate_transaction(DatabasePool& pool, F&& body) -> std::invoke_result_t<F&, Connection&> {
    return run_in_transaction(pool, TransactionBegin::Immediate, std::forward<F>(body));
}

// The engine refused a row for a UNIQUE (2067) or PRIMARY KEY (1555) constraint.
inline bool is_key_clash(const SqlFailure& failure) {
    return failure.is_engine_error() && (failure.result_code() == std::optional<std::string>("2067") ||
                                         failure.result_code() == std::optional<std::string>("1555"));
}

// Binds the value, or NULL when there is none.
template <class T>
Statement& bind_optional(Statement& statement, int index, const std::optional<T>& value) {
    return value ? statement.bind(index, *value) : statement.bind_null(index);
}

// "BEGIN" on a connection of its own. A transaction dropped without commit is rolled back when its
// connection is let go.
Result<StorageTransaction> begin_deferred_transaction(DatabasePool& pool);
Result<void> commit_deferred_transaction(StorageTransaction& transaction);
// Rolls back whatever the open transaction did so far, keeping its connection; a failed rollback is
// finished when the connection is let go.
void roll_back_deferred_transaction(StorageTransaction& transaction);

// Runs work(Connection&) -> Result<T> inside the open transaction and waits for it.
template <class F>
auto run_in(StorageTransaction& transaction, F&& work) -> std::invoke_result_t<F&, Connection&> {
    using R = std::invoke_result_t<F&, Connection&>;
    auto ran = transaction.run([&work](Connection& c) -> SqlResult<R> { return work(c); });
    if (!ran) return Unexpected(CoreError::database(std::move(ran).error()));
    return std::move(*ran);
}

// Runs work(Connection&) -> Result<T> inside the open transaction and commits it in the same turn of the
// worker when the work succeeds (run_and_commit_storage_transaction): the work's answer, or the failed
// commit's StorageDatabase error with the operation and phase given.
template <class F>
auto run_in_and_commit(StorageTransaction transaction, std::string_view operation, std::string_view phase,
                       std::string_view correlation_id, F&& work) -> std::invoke_result_t<F&, Connection&> {
    using R = std::invoke_result_t<F&, Connection&>;
    std::optional<R> done;
    auto committed = run_and_commit_storage_transaction(
        std::move(transaction),
        [&](Connection& c) {
            done.emplace(work(c));
            return done->has_value();
        },
        operation, phase, correlation_id);
    if (!committed) return Unexpected(std::move(committed).error());
    return std::move(*done);
}

}  // namespace vantarel::storage
