#include "storage/database/database.hpp"

#include <sqlite3.h>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace vantarel::storage {

using Clock = std::chrono::steady_clock;

ConnectionProfile ConnectionProfile::local() { return ConnectionProfile{}; }

ConnectionProfile ConnectionProfile::backup() {
    ConnectionProfile profile;
    profile.synchronous_full = false;
    profile.busy_timeout = std::chrono::milliseconds(5000);
    profile.acquire_timeout = std::chrono::milliseconds(30000);
    return profile;
}

namespace {

SqlFailure engine_failure(sqlite3* db, int code) {
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    const int extended = db ? sqlite3_extended_errcode(db) : code;
    return SqlFailure::engine(extended, message ? message : "", db ? sqlite3_system_errno(db) : 0);
}

SqlFailure closed_failure() { return SqlFailure::layer("the local database pool has been closed"); }

}  // namespace

// ---- Statement --------------------------------------------------------------------------------------

void Statement::let_go() {
    if (!stmt_) return;
    if (home_ && afterwards_ == Afterwards::Keep) {
        home_->give_back(stmt_);
    } else {
        sqlite3_finalize(stmt_);
        if (home_ && afterwards_ == Afterwards::FinaliseAndForgetKept) home_->clear();
    }
    stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        let_go();
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
        home_ = other.home_;
        afterwards_ = other.afterwards_;
        bind_status_ = other.bind_status_;
    }
    return *this;
}

Statement::~Statement() { let_go(); }

// ---- The statement cache ----------------------------------------------------------------------------

namespace detail {

sqlite3_stmt* StatementCache::take(std::string_view sql) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->sql != sql) continue;
        sqlite3_stmt* stmt = it->stmt;
        entries_.erase(std::next(it).base());
        return stmt;
    }
    return nullptr;
}

void StatementCache::give_back(sqlite3_stmt* stmt) {
    // Reset ends the statement's read of the database; its bindings must not reach the next use.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    const std::string_view sql = sqlite3_sql(stmt);
    for (const Entry& entry : entries_)
        if (entry.sql == sql) {
            sqlite3_finalize(stmt);
            return;
        }
    if (entries_.size() == kCapacity) {
        sqlite3_finalize(entries_.front().stmt);
        entries_.erase(entries_.begin());
    }
    entries_.push_back({std::string(sql), stmt});
}

bool changes_what_statements_mean(std::string_view sql) {
    // The first keyword, past white space and comments.
    std::size_t at = 0;
    for (;;) {
        while (at < sql.size() && std::isspace(static_cast<unsigned char>(sql[at]))) ++at;
        if (sql.substr(at, 2) == "--") {
            at = sql.find('\n', at);
            if (at == std::string_view::npos) return false;
        } else if (sql.substr(at, 2) == "/*") {
            at = sql.find("*/", at + 2);
            if (at == std::string_view::npos) return false;
            at += 2;
        } else {
            break;
        }
    }
    std::size_t end = at;
    while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end]))) ++end;
    std::string keyword(sql.substr(at, end - at));
    for (char& ch : keyword) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // A rolled-back transaction may take back a schema change made inside it.
    return keyword == "CREATE" || keyword == "DROP" || keyword == "ALTER" || keyword == "ATTACH" ||
           keyword == "DETACH" || keyword == "ROLLBACK";
}

void StatementCache::clear() {
    for (const Entry& entry : entries_) sqlite3_finalize(entry.stmt);
    entries_.clear();
}

}  // namespace detail

namespace {
void note_bind(int& status, int rc) {
    if (status == SQLITE_OK && rc != SQLITE_OK) status = rc;
}
// SQLITE_TRANSIENT copies the bytes; SQLITE_STATIC reads the caller's until the statement is reset.
int bind_text_as(sqlite3_stmt* stmt, int index, std::string_view text, sqlite3_destructor_type keep) {
    return sqlite3_bind_text64(stmt, index, text.data(), text.size(), keep, SQLITE_UTF8);
}
int bind_blob_as(sqlite3_stmt* stmt, int index, std::span<const std::uint8_t> bytes, sqlite3_destructor_type keep) {
    // A zero-length blob must stay a blob, not become NULL, so never pass a null pointer.
    static const std::uint8_t empty = 0;
    return sqlite3_bind_blob64(stmt, index, bytes.empty() ? &empty : bytes.data(), bytes.size(), keep);
}
}  // namespace

Statement& Statement::bind(int index, std::int64_t value) {
    note_bind(bind_status_, sqlite3_bind_int64(stmt_, index, value));
    return *this;
}
Statement& Statement::bind(int index, double value) {
    note_bind(bind_status_, sqlite3_bind_double(stmt_, index, value));
    return *this;
}
Statement& Statement::bind(int index, std::string_view text) {
    note_bind(bind_status_, bind_text_as(stmt_, index, text, SQLITE_TRANSIENT));
    return *this;
}
Statement& Statement::bind_blob(int index, std::span<const std::uint8_t> bytes) {
    note_bind(bind_status_, bind_blob_as(stmt_, index, bytes, SQLITE_TRANSIENT));
    return *this;
}
Statement& Statement::bind_unowned(int index, std::string_view text) {
    note_bind(bind_status_, bind_text_as(stmt_, index, text, SQLITE_STATIC));
    return *this;
}
Statement& Statement::bind_blob_unowned(int index, std::span<const std::uint8_t> bytes) {
    note_bind(bind_status_, bind_blob_as(stmt_, index, bytes, SQLITE_STATIC));
    return *this;
}
Statement& Statement::bind_null(int index) {
    note_bind(bind_status_, sqlite3_bind_null(stmt_, index));
    return *this;
}

SqlResult<bool> Statement::step() {
    if (bind_status_ != SQLITE_OK) return Unexpected(engine_failure(db_, bind_status_));
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return Unexpected(engine_failure(db_, rc));
}

SqlResult<void> Statement::run() {
    for (;;) {
        auto row = step();
        if (!row) return Unexpected(std::move(row).error());
        if (!*row) return {};
    }
}

SqlResult<void> Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    bind_status_ = SQLITE_OK;
    return {};
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }
bool Statement::column_is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
bool Statement::column_is_integer(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_INTEGER; }
Statement::StorageClass Statement::column_class(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER: return StorageClass::Integer;
    case SQLITE_FLOAT: return StorageClass::Real;
    case SQLITE_TEXT: return StorageClass::Text;
    case SQLITE_BLOB: return StorageClass::Blob;
    default: return StorageClass::Null;
    }
}
std::int64_t Statement::column_int64(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::column_double(int column) const { return sqlite3_column_double(stmt_, column); }
std::string Statement::column_text(int column) const {
    const auto* text = sqlite3_column_text(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
}
std::string_view Statement::column_text_view(int column) const {
    const auto* text = sqlite3_column_text(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    return text ? std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
                : std::string_view();
}
std::vector<std::uint8_t> Statement::column_blob(int column) const {
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return bytes ? std::vector<std::uint8_t>(bytes, bytes + size) : std::vector<std::uint8_t>();
}
std::string_view Statement::column_name(int column) const {
    const char* name = sqlite3_column_name(stmt_, column);
    return name ? std::string_view(name) : std::string_view();
}

// ---- Connection -------------------------------------------------------------------------------------

SqlResult<void> Connection::execute(std::string_view sql) {
    // sqlite3_exec needs a terminated string; step through the script ourselves instead so that the
    // text is used exactly as given.
    const char* cursor = sql.data();
    const char* end = sql.data() + sql.size();
    while (cursor < end) {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(db_, cursor, static_cast<int>(end - cursor), &stmt, &tail);
        if (rc != SQLITE_OK) return Unexpected(engine_failure(db_, rc));
        const std::string_view text(cursor, static_cast<std::size_t>(tail - cursor));
        cursor = tail;
        if (!stmt) continue;  // white space or a comment
        Statement statement(db_, stmt);
        auto done = statement.run();
        forget_kept_statements_after(text);
        if (!done) return done;
    }
    return {};
}

void Connection::forget_kept_statements_after(std::string_view sql) {
    // Kept statements were compiled against the schema and attachments as they were; a statement that
    // changed them would let a kept one fail only when it runs, where a new one fails when prepared.
    if (cache_ && detail::changes_what_statements_mean(sql)) cache_->clear();
}

SqlResult<Statement> Connection::prepare(std::string_view sql) {
    if (cache_)
        if (sqlite3_stmt* kept = cache_->take(sql)) return Statement(db_, kept, cache_);
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) return Unexpected(engine_failure(db_, rc));
    if (!stmt) return Unexpected(SqlFailure::layer("the statement text is empty"));
    // A statement that changes the schema or the attachments is not kept, and once it was used no
    // statement kept from before is used again.
    if (detail::changes_what_statements_mean(sql)) {
        forget_kept_statements_after(sql);
        return Statement(db_, stmt, cache_, Statement::Afterwards::FinaliseAndForgetKept);
    }
    return Statement(db_, stmt, cache_);
}

SqlResult<void> Connection::execute_kept(std::string_view sql) {
    auto statement = prepare(sql);
    if (!statement) return Unexpected(std::move(statement).error());
    return statement->run();
}

SqlResult<std::optional<std::int64_t>> Connection::query_int64(std::string_view sql) {
    auto statement = prepare(sql);
    if (!statement) return Unexpected(std::move(statement).error());
    auto row = statement->step();
    if (!row) return Unexpected(std::move(row).error());
    if (!*row || statement->column_is_null(0)) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(statement->column_int64(0));
}

bool Connection::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }
std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }
SqlFailure Connection::last_failure() const { return engine_failure(db_, sqlite3_errcode(db_)); }

// ---- The pool ---------------------------------------------------------------------------------------

namespace detail {

struct Waiter {
    std::function<void(SqlResult<Lease>)> done;
    Clock::time_point deadline;
};

struct QueuedJob {
    std::uint64_t lease;  // 0 marks the release of the current lease
    std::unique_ptr<Job> job;
};

// A connection of its own for reads beside the writer: the main database read-only, its own kept
// statements. Used by one thread at a time, the one that took it.
struct ReaderConnection {
    sqlite3* db = nullptr;
    StatementCache statements;
    Clock::time_point opened_at;

    ReaderConnection() = default;
    ReaderConnection(const ReaderConnection&) = delete;
    ReaderConnection& operator=(const ReaderConnection&) = delete;
    ~ReaderConnection() {
        statements.clear();
        if (db) sqlite3_close_v2(db);
    }
};

struct PoolState : std::enable_shared_from_this<PoolState> {
    std::filesystem::path path;
    ConnectionProfile profile;

    std::mutex mutex;
    std::condition_variable worker_wake;
    std::condition_variable timer_wake;
    std::deque<Waiter> waiters;
    // When the timer wakes by itself next (max while it waits for a wake-up).
    Clock::time_point timer_until = Clock::time_point::max();
    std::deque<QueuedJob> jobs;
    std::uint64_t current_lease = 0;  // 0 while nobody holds the connection
    std::uint64_t next_lease = 1;
    bool stopping = false;

    // Worker-thread only.
    sqlite3* db = nullptr;
    StatementCache statements;  // of `db`, emptied before it closes
    Clock::time_point opened_at;
    Clock::time_point last_used;
    std::atomic<std::size_t> holds{0};  // DatabasePool::hold_connection

    std::thread worker;
    std::thread timer;

    // Idle reader connections, under `mutex`; at most kIdleReaders are kept.
    static constexpr std::size_t kIdleReaders = 4;
    std::vector<std::unique_ptr<ReaderConnection>> idle_readers;

    ~PoolState() { close_connection(); }

    SqlResult<void> apply_settings(sqlite3* handle) const;
    SqlResult<void> open_connection();
    SqlResult<std::unique_ptr<ReaderConnection>> open_reader() const;
    SqlResult<std::unique_ptr<ReaderConnection>> take_reader();
    void give_back_reader(std::unique_ptr<ReaderConnection> reader);
    void close_connection();
    SqlResult<void> ready_for_hand_out();
    void worker_loop();
    void timer_loop();
};

// The settings every connection of the pool runs with, the writer's and the readers'.
SqlResult<void> PoolState::apply_settings(sqlite3* handle) const {
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, static_cast<int>(profile.busy_timeout.count()));
    if (profile.untrusted_file) {
        sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    }
    // Triggers must never call back into themselves, and schema code may only use harmless functions.
    // Statement journals stay in memory: with triggers on a table every single-row write opens one, and on
    // file they were spilled to a temporary file for each row.
    std::string settings =
        "PRAGMA foreign_keys = ON; PRAGMA recursive_triggers = OFF; PRAGMA trusted_schema = OFF;"
        " PRAGMA temp_store = MEMORY;";
    settings += profile.synchronous_full ? " PRAGMA synchronous = FULL;" : " PRAGMA synchronous = NORMAL;";
    return Connection(handle).execute(settings);
}

namespace {

// The path as the path of a file: URI, every byte outside the unreserved set escaped.
std::string file_uri(const std::filesystem::path& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char byte : path.native()) {
        if (std::isalnum(byte) || byte == '/' || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            uri += static_cast<char>(byte);
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xF];
        }
    }
    return uri;
}

// SQLite counts every allocation under one process-wide mutex, for statistics this program never reads
// (every connection takes it at each allocation, on every thread). Told before the engine's first use;
// where something else started it first the call is refused and nothing changes.
void configure_engine_once() {
    static std::once_flag once;
    std::call_once(once, [] { (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

}  // namespace

// The writer has opened the file and put it in write-ahead logging already, so a reader reads the last
// committed state without waiting for it and never sees a transaction half applied.
SqlResult<std::unique_ptr<ReaderConnection>> PoolState::open_reader() const {
    auto reader = std::make_unique<ReaderConnection>();
    // Read-only for the main database alone: a database attached later (the backups) may still be written,
    // and created as the writer's attachments are.
    configure_engine_once();
    const std::string uri = file_uri(path) + "?mode=ro";
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    const int rc = sqlite3_open_v2(uri.c_str(), &reader->db, flags, nullptr);
    if (rc != SQLITE_OK) return Unexpected(engine_failure(reader->db, rc));
    reader->opened_at = Clock::now();
    if (auto applied = apply_settings(reader->db); !applied) return Unexpected(std::move(applied).error());
    return reader;
}

SqlResult<std::unique_ptr<ReaderConnection>> PoolState::take_reader() {
    std::unique_ptr<ReaderConnection> reader;
    {
        std::lock_guard lock(mutex);
        if (stopping) return Unexpected(closed_failure());
        if (!idle_readers.empty()) {
            reader = std::move(idle_readers.back());
            idle_readers.pop_back();
        }
    }
    if (reader && Clock::now() - reader->opened_at < profile.max_lifetime) return reader;
    reader.reset();
    return open_reader();
}

void PoolState::give_back_reader(std::unique_ptr<ReaderConnection> reader) {
    // One left inside a transaction or with a database still attached is not handed out again.
    if (sqlite3_get_autocommit(reader->db) == 0 || sqlite3_db_name(reader->db, 2) != nullptr) return;
    std::lock_guard lock(mutex);
    if (!stopping && idle_readers.size() < kIdleReaders) idle_readers.push_back(std::move(reader));
}

SqlResult<void> PoolState::open_connection() {
    close_connection();
    configure_engine_once();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        SqlFailure failure = engine_failure(handle, rc);
        sqlite3_close_v2(handle);
        return Unexpected(std::move(failure));
    }
    db = handle;
    opened_at = last_used = Clock::now();
    Connection connection(db);
    if (auto applied = apply_settings(db); !applied) {
        close_connection();
        return applied;
    }
    // journal_mode answers with the mode in force; anything but WAL means the setting did not take.
    auto mode = connection.prepare("PRAGMA journal_mode = WAL");
    if (!mode) {
        close_connection();
        return Unexpected(std::move(mode).error());
    }
    auto row = mode->step();
    if (!row) {
        close_connection();
        return Unexpected(std::move(row).error());
    }
    if (!*row || mode->column_text(0) != "wal") {
        close_connection();
        return Unexpected(SqlFailure::layer("the database could not be switched to write-ahead logging"));
    }
    mode = Statement();
    auto foreign_keys = connection.query_int64("PRAGMA foreign_keys");
    if (!foreign_keys || *foreign_keys != std::optional<std::int64_t>(1)) {
        close_connection();
        return Unexpected(foreign_keys ? SqlFailure::layer("foreign keys could not be enforced")
                                       : std::move(foreign_keys).error());
    }
    if (profile.untrusted_file) {
        auto check = connection.prepare("PRAGMA quick_check");
        if (!check) {
            close_connection();
            return Unexpected(std::move(check).error());
        }
        auto first = check->step();
        if (!first) {
            close_connection();
            return Unexpected(std::move(first).error());
        }
        if (!*first || check->column_text(0) != "ok") {
            close_connection();
            return Unexpected(SqlFailure::layer("the database file failed its integrity check"));
        }
    }
    return {};
}

void PoolState::close_connection() {
    statements.clear();
    if (db) {
        sqlite3_close_v2(db);
        db = nullptr;
    }
}

// The connection handed out must be alive and not past its lifetime or idle limit.
SqlResult<void> PoolState::ready_for_hand_out() {
    const auto now = Clock::now();
    const bool aged = now - opened_at >= profile.max_lifetime || now - last_used >= profile.idle_limit;
    const bool stale = !db || (aged && holds.load(std::memory_order_acquire) == 0);
    // The ping is a kept statement: compiling it anew on every hand-out cost more than most questions.
    if (!stale) {
        auto ping = Connection(db, &statements).prepare("SELECT 1");
        SqlResult<void> alive = ping ? ping->run() : SqlResult<void>(Unexpected(std::move(ping).error()));
        if (alive) return {};
        // A held connection carries a recording that points into it: the change fails rather than going
        // on, unrecorded, on a new connection while the recording would read a closed one.
        if (holds.load(std::memory_order_acquire) != 0) return alive;
    }
    return open_connection();
}

void PoolState::worker_loop() {
    std::unique_lock lock(mutex);
    for (;;) {
        worker_wake.wait(lock, [&] { return stopping || !jobs.empty() || (current_lease == 0 && !waiters.empty()); });
        if (!jobs.empty()) {
            QueuedJob next = std::move(jobs.front());
            jobs.pop_front();
            if (next.lease == 0) {
                lock.unlock();
                // A holder that let go mid-transaction must not leave it for the next one.
                if (db && sqlite3_get_autocommit(db) == 0) (void)Connection(db, &statements).execute("ROLLBACK");
                last_used = Clock::now();
                lock.lock();
                current_lease = 0;
                continue;
            }
            lock.unlock();
            if (next.lease == current_lease && db && !stopping) {
                Connection connection(db, &statements);
                next.job->run(&connection, nullptr);
            } else {
                const SqlFailure failure = closed_failure();
                next.job->run(nullptr, &failure);
            }
            next.job.reset();
            lock.lock();
            continue;
        }
        if (stopping) break;
        if (current_lease == 0 && !waiters.empty()) {
            Waiter waiter = std::move(waiters.front());
            waiters.pop_front();
            const std::uint64_t id = next_lease++;
            current_lease = id;
            // The timer is not woken: at its next look it finds the waiter gone and waits for the rest.
            lock.unlock();
            auto ready = ready_for_hand_out();
            if (!ready) {
                lock.lock();
                current_lease = 0;
                lock.unlock();
                waiter.done(Unexpected(std::move(ready).error()));
            } else {
                waiter.done(Lease(shared_from_this(), id));
            }
            lock.lock();
        }
    }
    // Whoever still waits learns that the pool is gone.
    std::deque<Waiter> left = std::move(waiters);
    std::deque<QueuedJob> pending = std::move(jobs);
    lock.unlock();
    const SqlFailure failure = closed_failure();
    for (auto& job : pending)
        if (job.job) job.job->run(nullptr, &failure);
    for (auto& waiter : left) waiter.done(Unexpected(failure));
}

void PoolState::timer_loop() {
    std::unique_lock lock(mutex);
    while (!stopping) {
        const auto now = Clock::now();
        std::vector<Waiter> expired;
        for (auto it = waiters.begin(); it != waiters.end();) {
            if (it->deadline <= now) {
                expired.push_back(std::move(*it));
                it = waiters.erase(it);
            } else {
                ++it;
            }
        }
        if (!expired.empty()) {
            lock.unlock();
            for (auto& waiter : expired) waiter.done(Unexpected(SqlFailure::pool_timed_out()));
            lock.lock();
            continue;
        }
        if (waiters.empty()) {
            timer_until = Clock::time_point::max();
            timer_wake.wait(lock);
        } else {
            auto earliest = waiters.front().deadline;
            for (const auto& waiter : waiters) earliest = std::min(earliest, waiter.deadline);
            timer_until = earliest;
            timer_wake.wait_until(lock, earliest);
        }
    }
}

}  // namespace detail

Lease& Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        release();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void Lease::submit_to(const std::shared_ptr<detail::PoolState>& state_, std::uint64_t id_,
                      std::unique_ptr<detail::Job> job) {
    if (!state_ || id_ == 0) {
        const SqlFailure failure = SqlFailure::layer("the database connection was used after its release");
        job->run(nullptr, &failure);
        return;
    }
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->stopping) {
            state_->jobs.push_back({id_, std::move(job)});
            state_->worker_wake.notify_all();
            return;
        }
    }
    const SqlFailure failure = closed_failure();
    job->run(nullptr, &failure);
}

void Lease::release() {
    if (!state_ || id_ == 0) return;
    {
        std::lock_guard lock(state_->mutex);
        state_->jobs.push_back({0, nullptr});
        state_->worker_wake.notify_all();
    }
    id_ = 0;
    state_.reset();
}

DatabasePool::~DatabasePool() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->worker_wake.notify_all();
    state_->timer_wake.notify_all();
    // The last owner may be work running on the worker itself; it cannot wait for its own thread.
    for (std::thread* thread : {&state_->worker, &state_->timer}) {
        if (!thread->joinable()) continue;
        if (thread->get_id() == std::this_thread::get_id())
            thread->detach();
        else
            thread->join();
    }
}

// The waiter's promise is shared with the job, so that setting it never touches a destroyed frame.
void Lease::execute_and_wait(PoolWork work) {
    auto finished = std::make_shared<std::promise<void>>();
    auto done = finished->get_future();
    submit(make_job([work, finished](Connection* connection, const SqlFailure* failure) {
        work(connection, failure);
        finished->set_value();
    }));
    done.wait();
}

namespace {

// The snapshot read this thread is inside: the state of its pool and the lease it holds.
struct ThreadSnapshot {
    const detail::PoolState* state = nullptr;
    Lease* lease = nullptr;
};
thread_local ThreadSnapshot t_snapshot;

}  // namespace

void DatabasePool::run_and_wait(PoolWork work) {
    if (t_snapshot.state == state_.get()) return t_snapshot.lease->execute_and_wait(work);
    auto finished = std::make_shared<std::promise<void>>();
    auto done = finished->get_future();
    acquire_async([work, finished](SqlResult<Lease> lease) {
        if (!lease) {
            work(nullptr, &lease.error());
            finished->set_value();
            return;
        }
        // The job carries the lease and lets it go once the work is done.
        Lease held = std::move(*lease);
        auto state = held.state_;
        const auto id = held.id_;
        Lease::submit_to(state, id,
                         Lease::make_job([work, finished, held = std::move(held)](Connection* connection,
                                                                                  const SqlFailure* failure) mutable {
                             work(connection, failure);
                             held.release();
                             finished->set_value();
                         }));
    });
    done.wait();
}

SqlResult<Lease> DatabasePool::acquire_running(FunctionRef<SqlResult<void>(Connection&)> first) {
    if (t_snapshot.state == state_.get())
        return Unexpected(SqlFailure::layer("a lease was asked for inside a snapshot read"));
    auto answer = std::make_shared<std::promise<SqlResult<Lease>>>();
    auto answered = answer->get_future();
    acquire_async([first, answer](SqlResult<Lease> lease) {
        if (!lease) {
            answer->set_value(std::move(lease));
            return;
        }
        // Queued behind nothing: the lease was just handed out, so the job runs next on the worker.
        Lease held = std::move(*lease);
        auto state = held.state_;
        const auto id = held.id_;
        Lease::submit_to(state, id,
                         Lease::make_job([first, answer, held = std::move(held)](Connection* connection,
                                                                                 const SqlFailure* failure) mutable {
                             SqlResult<void> done =
                                 failure ? SqlResult<void>(Unexpected(*failure)) : first(*connection);
                             if (!done) {
                                 held.release();
                                 answer->set_value(Unexpected(std::move(done).error()));
                                 return;
                             }
                             answer->set_value(std::move(held));
                         }));
    });
    return answered.get();
}

SqlResult<void> DatabasePool::read_in_one_snapshot(FunctionRef<void()> body) {
    if (t_snapshot.state == state_.get()) {
        body();
        return {};
    }
    auto lease = acquire().get();
    if (!lease) return Unexpected(std::move(lease).error());
    if (auto begun = lease->execute([](Connection& c) { return c.execute("BEGIN"); }); !begun) return begun;
    struct Restore {
        ThreadSnapshot saved;
        ~Restore() { t_snapshot = saved; }
    } restore{std::exchange(t_snapshot, ThreadSnapshot{state_.get(), &*lease})};
    body();
    t_snapshot = restore.saved;
    // What the body wrote through its own (nested) transactions is committed with the read.
    auto ended = lease->execute([](Connection& c) -> SqlResult<void> {
        if (!c.in_transaction()) return {};
        return c.execute("COMMIT");
    });
    if (!ended)
        (void)lease->execute([](Connection& c) -> SqlResult<void> {
            if (c.in_transaction()) (void)c.execute("ROLLBACK");
            return {};
        });
    return ended;
}

const std::filesystem::path& DatabasePool::file_path() const { return state_->path; }

void DatabasePool::hold_connection() { state_->holds.fetch_add(1, std::memory_order_acq_rel); }
void DatabasePool::let_go_of_connection() { state_->holds.fetch_sub(1, std::memory_order_acq_rel); }

SqlResult<void> DatabasePool::run_beside_writer(FunctionRef<void(Connection&)> work) {
    auto reader = state_->take_reader();
    if (!reader) return Unexpected(std::move(reader).error());
    {
        Connection connection((*reader)->db, &(*reader)->statements);
        work(connection);
    }
    state_->give_back_reader(std::move(*reader));
    return {};
}

std::future<SqlResult<Lease>> DatabasePool::acquire() {
    auto promise = std::make_shared<std::promise<SqlResult<Lease>>>();
    auto future = promise->get_future();
    // The connection is this thread's own already: waiting for it would wait for ever.
    if (t_snapshot.state == state_.get()) {
        promise->set_value(Unexpected(SqlFailure::layer("a lease was asked for inside a snapshot read")));
        return future;
    }
    acquire_async([promise](SqlResult<Lease> lease) { promise->set_value(std::move(lease)); });
    return future;
}

void DatabasePool::acquire_async(std::function<void(SqlResult<Lease>)> done) {
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->stopping) {
            const auto deadline = Clock::now() + state_->profile.acquire_timeout;
            state_->waiters.push_back({std::move(done), deadline});
            state_->worker_wake.notify_all();
            // The timer is woken only when this deadline comes before its own next look; otherwise it
            // finds the waiter then (a wake-up for every acquisition cost a thread switch each time).
            if (deadline < state_->timer_until) state_->timer_wake.notify_all();
            return;
        }
    }
    done(Unexpected(closed_failure()));
}

SqlResult<PoolHandle> open_database_pool_raw(const std::filesystem::path& path, const ConnectionProfile& profile) {
    auto state = std::make_shared<detail::PoolState>();
    state->path = path;
    state->profile = profile;
    // Opened here, before any thread exists, so that a failure is reported now.
    if (auto opened = state->open_connection(); !opened) return Unexpected(std::move(opened).error());
    PoolHandle pool(new DatabasePool(state));
    // Each thread keeps the state alive: the last owner of the pool may be work running on one of them.
    state->worker = std::thread([state] { state->worker_loop(); });
    state->timer = std::thread([state] { state->timer_loop(); });
    return pool;
}

Result<PoolHandle> open_database_pool(const std::filesystem::path& path, const ConnectionProfile& profile) {
    auto pool = open_database_pool_raw(path, profile);
    if (!pool) return Unexpected(CoreError::database(std::move(pool).error()));
    return std::move(*pool);
}

}  // namespace vantarel::storage
