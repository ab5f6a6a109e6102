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

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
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

}  // namespace vantarel::storage
