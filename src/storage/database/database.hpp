#pragma once
// The local SQLite database: one connection, owned by a worker thread of its own that runs every
// statement in arrival order, and handed to one caller at a time.
//
// Long work that only reads the database (a backup copying a world into its own file) may instead run
// beside it, on a connection of its own where the database is read-only (`run_beside_writer`); the
// write-ahead log keeps such a connection's transaction on one committed state.
//
// A caller acquires the connection (callers are served first come, first served; one that waits longer
// than the profile's limit fails with the pool time-out), submits work to it and waits on a future or
// gets a callback; nobody blocks the thread that asked. While a lease is held (for example across a
// transaction) every other caller waits. Releasing the lease rolls back a transaction left open.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "error/result.hpp"
#include "error/sql_failure.hpp"
#include "records/managed_disk_change.hpp"
#include "util/expected.hpp"
#include "util/function_ref.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace vantarel::storage {

namespace detail {
// SqlFailure has no empty state, which Expected<void, E> needs; a success without a value is a monostate.
template <class T>
struct SqlValue {
    using type = T;
};
template <>
struct SqlValue<void> {
    using type = std::monostate;
};
}  // namespace detail

template <class T>
using SqlResult = Expected<typename detail::SqlValue<T>::type, SqlFailure>;

namespace detail {
// The compiled statements of one open connection, kept by their text so that a statement prepared again
// and again (one per item of a list, one per mutation of an envelope) is compiled once. A statement in
// use is out of the cache; a second use of the same text at the same time compiles its own. The least
// recently returned statements go first once the cache is full. Worker-thread only, like the connection.
class StatementCache {
public:
    StatementCache() = default;
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    ~StatementCache() { clear(); }

    // A reset statement of exactly this text, or null.
    sqlite3_stmt* take(std::string_view sql);
    // Resets the statement and keeps it (or finalises it when one of its text is kept already).
    void give_back(sqlite3_stmt* stmt);
    // Finalises every kept statement; the connection closes after this.
    void clear();

private:
    static constexpr std::size_t kCapacity = 96;
    struct Entry {
        std::string sql;
        sqlite3_stmt* stmt;
    };
    std::vector<Entry> entries_;  // most recently returned last
};

// Whether a statement of this text may change what other statements mean (the schema, the attached
// databases), so that statements kept from before must be compiled again.
bool changes_what_statements_mean(std::string_view sql);
}  // namespace detail

// How a database is opened and how long its callers wait for it.
struct ConnectionProfile {
    bool synchronous_full = true;                            // FULL, else NORMAL
    std::chrono::milliseconds busy_timeout{1000};            // SQLite's own wait on a locked file
    std::chrono::milliseconds acquire_timeout{5000};         // a caller's wait for the connection
    std::chrono::milliseconds max_lifetime{30 * 60 * 1000};  // replaced at the next acquisition after this
    std::chrono::milliseconds idle_limit{10 * 60 * 1000};    // likewise after this long unused
    // A file that came from the shared workspace folder is not trusted: defensive mode, and a
    // quick_check before the first use.
    bool untrusted_file = false;

    // The local database, kept open for the life of the process.
    static ConnectionProfile local();
    // The automatic-backup database during the start-up check.
    static ConnectionProfile backup();
};

// One row of results or one statement to run; valid until the next prepare() on its connection is
// finalised, which the Statement does itself when destroyed.
class Statement {
public:
    Statement() = default;
    Statement(Statement&& other) noexcept
        : db_(other.db_),
          stmt_(std::exchange(other.stmt_, nullptr)),
          home_(other.home_),
          afterwards_(other.afterwards_),
          bind_status_(other.bind_status_) {}
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Parameters are numbered from 1, as in SQL.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind_blob(int index, std::span<const std::uint8_t> bytes);
    Statement& bind_null(int index);
    // The same without a copy: SQLite reads the caller's bytes, which must stay as they are until the
    // statement is reset (run_and_release does both). A row written many times over then allocates and
    // frees nothing per bound text.
    Statement& bind_unowned(int index, std::string_view text);
    Statement& bind_blob_unowned(int index, std::span<const std::uint8_t> bytes);

    // True while a row is available; false once the statement has finished.
    SqlResult<bool> step();
    // Runs to completion, ignoring any rows.
    SqlResult<void> run();
    SqlResult<void> reset();

    int column_count() const;
    bool column_is_null(int column) const;
    bool column_is_integer(int column) const;  // stored as INTEGER, not converted from text or REAL
    // The storage class of the column's value in the current row.
    enum class StorageClass { Integer, Real, Text, Blob, Null };
    StorageClass column_class(int column) const;
    std::int64_t column_int64(int column) const;
    double column_double(int column) const;
    std::string column_text(int column) const;
    // The text without a copy, valid until the statement steps on or is reset.
    std::string_view column_text_view(int column) const;
    std::vector<std::uint8_t> column_blob(int column) const;
    // Valid while the statement is (until it is finalised or compiled again).
    std::string_view column_name(int column) const;

private:
    friend class Connection;
    // What becomes of a statement of the pool's connection when it is let go.
    enum class Afterwards { Keep, Finalise, FinaliseAndForgetKept };
    Statement(sqlite3* db, sqlite3_stmt* stmt, detail::StatementCache* home = nullptr,
              Afterwards afterwards = Afterwards::Keep)
        : db_(db), stmt_(stmt), home_(home), afterwards_(afterwards) {}
    void let_go();
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    detail::StatementCache* home_ = nullptr;  // the cache of the statement's connection, if it has one
    Afterwards afterwards_ = Afterwards::Keep;
    int bind_status_ = 0;  // first failed bind, reported by step()
};

// The open SQLite connection. Only the worker thread touches it.
class Connection {
public:
    explicit Connection(sqlite3* db, detail::StatementCache* cache = nullptr) : db_(db), cache_(cache) {}

    // Runs a script of one or more statements.
    SqlResult<void> execute(std::string_view sql);
    // Runs one statement to its end, compiled once and kept like prepare()'s: for the statements run again
    // and again (a transaction's BEGIN and COMMIT). A ROLLBACK is not one: it empties the kept statements.
    SqlResult<void> execute_kept(std::string_view sql);
    // One statement; on the pool's connection compiled once per text and reused while it is kept.
    SqlResult<Statement> prepare(std::string_view sql);
    // The first column of the first row, or nothing when there is no row or it is NULL.
    SqlResult<std::optional<std::int64_t>> query_int64(std::string_view sql);

    bool in_transaction() const;
    std::int64_t changes() const;
    sqlite3* handle() const { return db_; }

    // The failure the engine reports for its last error on this connection.
    SqlFailure last_failure() const;

private:
    void forget_kept_statements_after(std::string_view sql);
    sqlite3* db_;
    detail::StatementCache* cache_;
};

namespace detail {
struct PoolState;

// A move-only piece of work for the worker thread.
class Job {
public:
    virtual ~Job() = default;
    virtual void run(Connection* connection, const SqlFailure* failure) = 0;
};

template <class T>
struct IsSqlResult : std::false_type {};
template <class T>
struct IsSqlResult<Expected<T, SqlFailure>> : std::true_type {};
}  // namespace detail

// Work the pool calls once, with the connection, or with the failure that left it without one.
using PoolWork = FunctionRef<void(Connection*, const SqlFailure*)>;

class DatabasePool;

// The right to use the connection, held by one caller at a time. Released when destroyed.
class Lease {
public:
    Lease() = default;
    Lease(Lease&& other) noexcept : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}
    Lease& operator=(Lease&& other) noexcept;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { release(); }

    // Runs work(Connection&) on the worker thread after everything submitted before it and waits for its
    // result. The work returns an SqlResult; if the pool has shut down it is not run and the result is
    // the failure.
    template <class F>
    auto execute(F&& work) -> std::invoke_result_t<F&, Connection&> {
        using R = std::invoke_result_t<F&, Connection&>;
        static_assert(detail::IsSqlResult<R>::value, "database work returns an SqlResult");
        std::optional<R> result;
        execute_and_wait([&](Connection* connection, const SqlFailure* failure) {
            result.emplace(failure ? R(Unexpected(*failure)) : work(*connection));
        });
        return std::move(*result);
    }

    void release();
    explicit operator bool() const { return id_ != 0; }

private:
    friend class DatabasePool;
    friend struct detail::PoolState;
    Lease(std::shared_ptr<detail::PoolState> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}

    template <class F>
    static std::unique_ptr<detail::Job> make_job(F&& body) {
        struct Body final : detail::Job {
            explicit Body(F&& f) : f_(std::move(f)) {}
            void run(Connection* connection, const SqlFailure* failure) override { f_(connection, failure); }
            std::decay_t<F> f_;
        };
        return std::make_unique<Body>(std::forward<F>(body));
    }
    void submit(std::unique_ptr<detail::Job> job) { submit_to(state_, id_, std::move(job)); }
    // The one compiled body of `execute`: `work` is called exactly once, with the connection or the failure.
    void execute_and_wait(PoolWork work);
    static void submit_to(const std::shared_ptr<detail::PoolState>& state, std::uint64_t id,
                          std::unique_ptr<detail::Job> job);

    std::shared_ptr<detail::PoolState> state_;
    std::uint64_t id_ = 0;
};

// The one-connection pool. Share it by std::shared_ptr; it closes when the last owner lets go.
class DatabasePool {
public:
    ~DatabasePool();
    DatabasePool(const DatabasePool&) = delete;
    DatabasePool& operator=(const DatabasePool&) = delete;

    // Waits (in arrival order) for the connection; fails with the pool time-out after the profile's limit.
    // Not for a thread inside a snapshot read (`read_in_one_snapshot`), which already holds the connection.
    std::future<SqlResult<Lease>> acquire();

    // As acquire(), and runs first(Connection&) on the connection in the same turn of the worker, so that a
    // caller opening a transaction waits once instead of twice. Answers the lease, or the failure of the
    // wait or of `first` (the lease then let go). Not for a thread inside a snapshot read.
    SqlResult<Lease> acquire_running(FunctionRef<SqlResult<void>(Connection&)> first);

    // Acquires, runs one piece of work, releases and answers its result. On a thread inside a snapshot
    // read of this pool the work runs on the connection that read holds.
    template <class F>
    auto run(F&& work) -> std::invoke_result_t<F&, Connection&> {
        using R = std::invoke_result_t<F&, Connection&>;
        static_assert(detail::IsSqlResult<R>::value, "database work returns an SqlResult");
        std::optional<R> result;
        run_and_wait([&](Connection* connection, const SqlFailure* failure) {
            result.emplace(failure ? R(Unexpected(*failure)) : work(*connection));
        });
        return std::move(*result);
    }

    // Runs body() with the connection held for this thread: every `run` it makes on this pool, however
    // deep, uses that one lease, inside one read transaction, so that everything it reads comes from one
    // state of the database that no other caller can change meanwhile. A transaction begun inside it is a
    // savepoint of that transaction. Nested snapshot reads join the outer one.
    SqlResult<void> read_in_one_snapshot(FunctionRef<void()> body);

    // Runs work on this thread on a connection of its own beside the one writer, so that a long read
    // holds up no other caller: the main database is read-only there (a write fails as read-only), a
    // database the work attaches may be written. A transaction of the work reads one committed state
    // and never the writer's open one. The work detaches what it attached. Idle connections are kept.
    SqlResult<void> run_beside_writer(FunctionRef<void(Connection&)> work);

    // The database file the pool was opened on.
    const std::filesystem::path& file_path() const;

    // While held, the connection is not replaced for its age or idleness: what lives on it from one
    // lease to the next (an undo recording's session) must not outlive it. The replacement waits for
    // the first hand-out after the last hold ends.
    void hold_connection();
    void let_go_of_connection();

private:
    // `acquire`, answering on the worker thread (or, for a time-out, on the pool's timer thread).
    void acquire_async(std::function<void(SqlResult<Lease>)> done);
    // The one compiled body of `run`: `work` is called exactly once, with the connection or the failure.
    void run_and_wait(PoolWork work);
    friend SqlResult<std::shared_ptr<DatabasePool>> open_database_pool_raw(const std::filesystem::path&,
                                                                           const ConnectionProfile&);
    explicit DatabasePool(std::shared_ptr<detail::PoolState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::PoolState> state_;
};

using PoolHandle = std::shared_ptr<DatabasePool>;

// Opens (creating when missing) the database and its one connection at once, so that a file that
// cannot be opened fails here and not at the first query.
SqlResult<PoolHandle> open_database_pool_raw(const std::filesystem::path& path, const ConnectionProfile& profile);
Result<PoolHandle> open_database_pool(const std::filesystem::path& path, const ConnectionProfile& profile);

// Storage transactions on the pooled connection: the retrying start used by the writers that must
// survive a briefly busy database, the commit, and the check that guards clearing a floor plan.
//
// An open StorageTransaction owns the connection; every other storage call waits until it ends. One
// dropped without commit is rolled back before the connection's next statement.

// The waits before the second, third and fourth "BEGIN IMMEDIATE" on a busy or locked database.
inline constexpr std::chrono::milliseconds kBeginRetryDelays[] = {
    std::chrono::milliseconds(40), std::chrono::milliseconds(120), std::chrono::milliseconds(280)};

class StorageTransaction {
public:
    explicit StorageTransaction(Lease lease) : lease_(std::move(lease)) {}

    // Runs work(Connection&) inside the transaction and waits for its result.
    template <class F>
    auto run(F&& work) {
        return lease_.execute(std::forward<F>(work));
    }
    Lease& lease() { return lease_; }

private:
    friend Result<void> commit_storage_transaction(StorageTransaction, std::string_view, std::string_view,
                                                   std::string_view);
    friend Result<void> run_and_commit_storage_transaction(StorageTransaction, FunctionRef<bool(Connection&)>,
                                                           std::string_view, std::string_view, std::string_view);
    Lease lease_;
};

// How the retrying start waits between attempts; tests replace it to observe the delays.
using RetryWait = std::function<void(std::chrono::milliseconds)>;
void sleep_for_retry(std::chrono::milliseconds delay);

// "BEGIN IMMEDIATE", retried after 40, 120 and 280 ms while the database reports busy or locked; any
// other failure, or a fourth busy one, is StorageDatabase with the given operation and phase. The
// connection is not held while waiting.
Result<StorageTransaction> begin_storage_transaction(DatabasePool& pool, std::string_view operation,
                                                     std::string_view phase, std::string_view correlation_id,
                                                     const RetryWait& wait = sleep_for_retry);

// Commits (never retried); a failure is StorageDatabase and leaves nothing committed.
Result<void> commit_storage_transaction(StorageTransaction transaction, std::string_view operation,
                                        std::string_view phase, std::string_view correlation_id);

// Runs work(Connection&) (true when it succeeded) inside the transaction and, when it succeeded, commits in
// the same turn of the worker, which spares the caller a wait. The transaction ends either way: one whose
// work failed is rolled back as its connection is let go. Only a failed commit is the answer, as
// commit_storage_transaction's; the work's own failure is the work's to report.
Result<void> run_and_commit_storage_transaction(StorageTransaction transaction, FunctionRef<bool(Connection&)> work,
                                                std::string_view operation, std::string_view phase,
                                                std::string_view correlation_id);

struct PlanSelectionItem {
    std::string id;
    std::int64_t revision;
};

// Succeeds when `selection` names exactly the rows (id, revision) that `query` returns for the room:
// no repeated id, no row left out, no revision changed. Otherwise InvalidPlanClearSelection.
Result<void> verify_plan_clear_selection(StorageTransaction& transaction, std::string_view query,
                                         std::string_view room_id, const std::vector<PlanSelectionItem>& selection);

// Turning the SQL layer's results into the core's: every failure of a statement, a row read, a begin or a
// commit is a Database error carrying the engine's failure. And the pool's transactions: as one body, or
// the ordinary deferred one held open across several steps (work between them, such as a key
// derivation, keeps the connection meanwhile).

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

// Work on the pool's connection outside any explicit transaction, for the reads and single-statement
// writes that need none: each statement commits on its own, together with what its triggers do.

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

// The row stamp and the bounded reader of 32-bit integer columns.

// The stamp of every created_at and updated_at column: milliseconds since the epoch, 0 before it.
std::int64_t now_unix_millis();

// The named column of the current row as a signed 32-bit integer. A missing column, NULL or a value
// that is not an integer is a Database failure; an integer outside 32 bits is CorruptData, since the
// core never writes one.
Result<std::int32_t> read_i32_column(const Statement& row, std::string_view column);

// Foreign keys checked at the commit instead of at each statement, for the open transaction only: for
// writes that pass through states where a row names another not written yet.

Result<void> defer_foreign_keys(Connection& connection);

// The same with the engine's failure as it is, for steps that run at the SQL layer (the undo restore).
SqlResult<void> defer_foreign_keys_in_sql(Connection& connection);

// The memory the pool's connection keeps in its page cache, handed back while the program is idle.

// Frees the cached pages no statement holds; they are read from the file again when next needed.
// A pool that cannot be reached in time is left as it is.
void release_cache_memory(DatabasePool& pool);

// Reads that went ahead on a full data disk without what they would only have recorded (a world's
// reconciliation with the disk and its activation, a source's probed status): the next opening or change
// records it again. Noted for the run, so that the host can tell the user why changes are refused.

void note_recording_skipped_disk_full();
// Whether a read skipped its recording on a full disk since the run started.
bool recording_skipped_disk_full();

// The record of what one managed command changed on disk (records/managed_disk_change.hpp), under the
// names storage uses: kept in memory with its undo entry and while its database step runs, so that the
// change can be taken back (managed_reverts.hpp). A revert passes its paths through the path gate again.

// A SHA-256 value: a file's content digest or a tree fingerprint (managed_fingerprints.hpp).
using ManagedDigest = records::Sha256Digest;
using records::BatchChange;
using records::CopiedTreeChange;
using records::CreatedFileChange;
using records::CreatedFolderChange;
using records::ManagedDiskChange;
using records::RenameChange;
using records::TrashedChange;

// The write gate: the asynchronous lock that orders every undoable change, preference change, undo and
// managed-root scan. Waiters are served strictly in arrival order and a holder may keep it across
// waits for the database or the file system. The gate owns the one undo slot; only a holder reads or
// replaces it.
//
// Lock order, for every path that takes more than one: the write gate, then the managed-root scan
// lock, then the portable synchronisation lock, then the pooled database connection. A holder ends its
// transaction before it lets the gate go.

// The rows one change wrote to the world tables, before and after, as an SQLite session changeset.
using UndoChangeset = std::vector<std::uint8_t>;

// What the undo slot stores: the label the interface shows, the rows the change wrote and, for a change
// of real files, what it did on disk.
struct UndoEntry {
    std::string label;
    UndoChangeset changes;
    std::optional<ManagedDiskChange> disk_change = {};
    // The gate's count of applied incoming changes when the entry was stored, and when its rows were
    // last found unchanged: until it moves, the undo status need not look at them again.
    std::uint64_t incoming_changes_at_store = 0;
    std::uint64_t incoming_changes_checked = 0;
};

class WriteGate;

// Holding the gate. Released when destroyed (or by release()); move-only.
class WriteGateHold {
public:
    WriteGateHold() = default;
    WriteGateHold(WriteGateHold&& other) noexcept : gate_(std::move(other.gate_)) {}
    WriteGateHold& operator=(WriteGateHold&& other) noexcept;
    WriteGateHold(const WriteGateHold&) = delete;
    WriteGateHold& operator=(const WriteGateHold&) = delete;
    ~WriteGateHold() { release(); }

    // The undo slot; only valid while held.
    std::optional<UndoEntry>& undo_slot();
    // How often other devices' changes have been applied so far (see WriteGate).
    std::uint64_t incoming_changes() const;
    void release();
    explicit operator bool() const { return gate_ != nullptr; }

private:
    friend class WriteGate;
    explicit WriteGateHold(std::shared_ptr<WriteGate> gate) : gate_(std::move(gate)) {}
    std::shared_ptr<WriteGate> gate_;
};

class WriteGate : public std::enable_shared_from_this<WriteGate> {
public:
    static std::shared_ptr<WriteGate> create() { return std::shared_ptr<WriteGate>(new WriteGate()); }

    // Queues behind every earlier caller. `granted` runs on the thread that frees the gate (or at once,
    // on this thread, when it is free); it must not block waiting for another holder.
    void acquire_async(std::function<void(WriteGateHold)> granted);
    // The same, as a future for callers on their own task thread.
    std::future<WriteGateHold> acquire();

    // Whether a holder has the gate now, for the assertions of code that runs only under it.
    bool held() const;

    // Raised by the synchronisation each time it applied other devices' changes. It does not take the
    // gate, so a change in progress compares the count at its start and end: rows applied meanwhile
    // would be in its record, and undoing it would take them back.
    void note_incoming_changes() { incoming_changes_.fetch_add(1, std::memory_order_acq_rel); }
    std::uint64_t incoming_changes() const { return incoming_changes_.load(std::memory_order_acquire); }

    // The label of the undo slot as the last holder left it (none when that slot was empty), read without
    // waiting for the gate: a question about the undo must not wait for a long change in progress, such as
    // an import. `checked` is false when other devices' changes were applied after the entry's rows were
    // last compared: then only a holder of the gate can tell whether the entry still stands.
    struct LeftUndo {
        std::optional<std::string> label;
        bool checked = true;
    };
    LeftUndo left_undo() const;

private:
    friend class WriteGateHold;
    WriteGate() = default;
    void release();

    mutable std::mutex mutex_;
    bool held_ = false;
    // The slot's label and the count of incoming changes its rows were last compared at, as the last
    // holder left them; under mutex_.
    std::optional<std::string> left_label_;
    std::uint64_t left_label_incoming_changes_ = 0;
    std::deque<std::function<void(WriteGateHold)>> waiters_;
    std::optional<UndoEntry> undo_slot_;  // touched by the holder only
    std::atomic<std::uint64_t> incoming_changes_{0};
};

// The one-step undo: the bracket around a labelled change and the record of the rows it wrote (taking
// that record back: storage/undo/undo_restore.hpp).
//
// The bracket waits for the write gate and starts recording the rows written to the world tables (the
// tables an undo puts back; never this device's workspace rows). The change then runs in its own
// transaction; only after it has committed does UndoGuard::commit store the label and the recorded rows
// as the one undo entry. A change that fails drops its guard and the previous entry stays. A change whose
// record would exceed 256 MiB is not refused: it runs and, once committed, leaves the undo slot empty
// (the stored entry would otherwise undo it along with the older change).

inline constexpr std::size_t kMaxUndoChangesetBytes = 268'435'456;

// Records the rows written on the pool's connection while it lives; ends the recording when destroyed.
class UndoRecording;

// What a change holds between the bracket and its commit: its label, the recording and the write gate.
class UndoGuard {
public:
    // `incoming_changes` is the gate's count of applied incoming changes read before recording began.
    UndoGuard(std::string label, std::unique_ptr<UndoRecording> recording, WriteGateHold gate,
              std::uint64_t incoming_changes, std::size_t limit_bytes);
    UndoGuard(UndoGuard&&) noexcept;
    UndoGuard& operator=(UndoGuard&&) noexcept;
    ~UndoGuard();

    // The ways a change that took effect ends its bracket; each releases the gate. Call only after the
    // change's own transaction has committed. A change that failed, or changed nothing, drops the guard
    // instead, which keeps the slot unchanged.
    //
    // Stores the entry (or, when the record is too large or could not be read, empties the slot).
    void commit() &&;
    // As commit(), with what the change did on disk, so that undoing it also takes that back.
    void commit_undoable_change_with_disk_change(ManagedDiskChange disk_change) &&;
    // A change that cannot be undone: the slot is emptied, since the entry before it would now undo
    // both. The same for a change that took effect but failed to be recorded (discard_undo_history).
    void commit_irreversible_change() &&;
    void discard_undo_history() &&;

private:
    void store(std::optional<ManagedDiskChange> disk_change);

    std::string label_;
    WriteGateHold gate_;
    // Declared after the gate: the recording ends before the gate is let go.
    std::unique_ptr<UndoRecording> recording_;
    std::uint64_t incoming_changes_ = 0;
    std::size_t limit_bytes_ = kMaxUndoChangesetBytes;
};

// Waits for the gate (first come, first served) and starts recording. On failure the gate is free
// again (Database when the recording cannot start).
Result<UndoGuard> begin_undoable_change(const std::shared_ptr<WriteGate>& gate, DatabasePool& pool,
                                        std::string_view label, std::size_t limit_bytes = kMaxUndoChangesetBytes);
// The same with the gate already held.
Result<UndoGuard> begin_undoable_change(WriteGateHold held, DatabasePool& pool, std::string_view label,
                                        std::size_t limit_bytes = kMaxUndoChangesetBytes);

}  // namespace vantarel::storage
