#include "storage/database/undo.hpp"

#include <string>
#include <utility>

#include "storage/database/undo_record.hpp"

namespace vantarel::storage {
namespace {

SqlFailure engine_failure(sqlite3* db, int code, const char* what) {
    if (sqlite3_errcode(db) != SQLITE_OK) return Connection(db).last_failure();
    return SqlFailure::engine(code, what);
}

SqlResult<void> attach_table(sqlite3* db, sqlite3_session* session, std::string_view table) {
    const int attached = sqlite3session_attach(session, std::string(table).c_str());
    if (attached != SQLITE_OK) return Unexpected(engine_failure(db, attached, "the undo record could not start"));
    return {};
}

}  // namespace

SqlResult<sqlite3_session*> start_undo_session(Connection& connection) {
    sqlite3* db = connection.handle();
    sqlite3_session* session = nullptr;
    const int created = sqlite3session_create(db, "main", &session);
    if (created != SQLITE_OK) return Unexpected(engine_failure(db, created, "the undo record could not start"));
    // Keeps the record's size known as it grows, for the size limit.
    int keep_size = 1;
    sqlite3session_object_config(session, SQLITE_SESSION_OBJCONFIG_SIZE, &keep_size);
    auto attach_all = [&]() -> SqlResult<void> {
        for (const std::string_view table : kUndoWorldTables)
            if (auto done = attach_table(db, session, table); !done) return done;
        for (const ClearedReference& reference : kClearedReferences)
            if (auto done = attach_table(db, session, reference.table); !done) return done;
        return {};
    };
    if (auto attached = attach_all(); !attached) {
        sqlite3session_delete(session);
        return Unexpected(std::move(attached).error());
    }
    return session;
}

SqlResult<UndoChangeset> recorded_changes(sqlite3_session* session) {
    int size = 0;
    void* bytes = nullptr;
    const int taken = sqlite3session_changeset(session, &size, &bytes);
    if (taken != SQLITE_OK) {
        sqlite3_free(bytes);
        return Unexpected(SqlFailure::engine(taken, "the undo record could not be read"));
    }
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    UndoChangeset changes(first, first + size);
    sqlite3_free(bytes);
    return changes;
}

// The session lives on the connection from the change's first lease to its last: the pool keeps that
// connection until the session is gone (replacing it would free what the session points into).
Result<std::unique_ptr<UndoRecording>> UndoRecording::start(DatabasePool& pool) {
    pool.hold_connection();
    auto session = pool.run([](Connection& c) { return start_undo_session(c); });
    if (!session) {
        pool.let_go_of_connection();
        return Unexpected(CoreError::database(std::move(session).error()));
    }
    return std::unique_ptr<UndoRecording>(new UndoRecording(pool, *session));
}

UndoRecording::~UndoRecording() {
    if (!session_) return;
    // The session must go on the worker, which owns the connection; a pool that has shut down has
    // closed the connection already, and the session with it is gone from use.
    (void)pool_.run([session = session_](Connection&) -> SqlResult<void> {
        sqlite3session_delete(session);
        return {};
    });
    pool_.let_go_of_connection();
}

SqlResult<std::optional<UndoChangeset>> UndoRecording::finish(std::size_t limit_bytes) {
    sqlite3_session* session = std::exchange(session_, nullptr);
    if (!session) return std::optional<UndoChangeset>();
    struct LetGo {
        DatabasePool& pool;
        ~LetGo() { pool.let_go_of_connection(); }
    } let_go{pool_};
    return pool_.run([session, limit_bytes](Connection&) -> SqlResult<std::optional<UndoChangeset>> {
        // The size kept as the session grows is that of the changeset it produces; one past the limit is
        // not produced at all.
        const bool too_large = static_cast<std::uint64_t>(sqlite3session_changeset_size(session)) > limit_bytes;
        auto changes = too_large ? SqlResult<UndoChangeset>(UndoChangeset()) : recorded_changes(session);
        sqlite3session_delete(session);
        if (!changes) return Unexpected(std::move(changes).error());
        if (too_large || changes->size() > limit_bytes) return std::optional<UndoChangeset>();
        return std::optional<UndoChangeset>(std::move(*changes));
    });
}

UndoGuard::UndoGuard(std::string label, std::unique_ptr<UndoRecording> recording, WriteGateHold gate,
                     std::uint64_t incoming_changes, std::size_t limit_bytes)
    : label_(std::move(label)),
      gate_(std::move(gate)),
      recording_(std::move(recording)),
      incoming_changes_(incoming_changes),
      limit_bytes_(limit_bytes) {}
UndoGuard::UndoGuard(UndoGuard&&) noexcept = default;
UndoGuard& UndoGuard::operator=(UndoGuard&&) noexcept = default;
UndoGuard::~UndoGuard() = default;

Result<UndoGuard> begin_undoable_change(WriteGateHold held, DatabasePool& pool, std::string_view label,
                                        std::size_t limit_bytes) {
    // Read first: a change applied while the recording starts counts as recorded.
    const std::uint64_t incoming = held.incoming_changes();
    auto recording = UndoRecording::start(pool);
    // A failed start releases the gate with `held` as it goes out of scope.
    if (!recording) return Unexpected(std::move(recording).error());
    return UndoGuard(std::string(label), std::move(*recording), std::move(held), incoming, limit_bytes);
}

Result<UndoGuard> begin_undoable_change(const std::shared_ptr<WriteGate>& gate, DatabasePool& pool,
                                        std::string_view label, std::size_t limit_bytes) {
    return begin_undoable_change(gate->acquire().get(), pool, label, limit_bytes);
}

void UndoGuard::commit() && { store(std::nullopt); }

void UndoGuard::commit_undoable_change_with_disk_change(ManagedDiskChange disk_change) && {
    store(std::move(disk_change));
}

void UndoGuard::commit_irreversible_change() && { std::move(*this).discard_undo_history(); }

void UndoGuard::discard_undo_history() && {
    gate_.undo_slot().reset();
    recording_.reset();
    gate_.release();
}

void UndoGuard::store(std::optional<ManagedDiskChange> disk_change) {
    auto& slot = gate_.undo_slot();
    std::optional<UndoChangeset> changes;
    if (recording_) {
        auto finished = recording_->finish(limit_bytes_);
        recording_.reset();
        if (finished) changes = std::move(*finished);
    }
    // Another device's changes applied during the change were recorded with it: undoing them here would
    // publish their reversal as this device's change.
    if (gate_.incoming_changes() != incoming_changes_) changes.reset();
    if (changes)
        slot = UndoEntry{std::move(label_), std::move(*changes), std::move(disk_change), incoming_changes_,
                         incoming_changes_};
    else
        slot.reset();
    gate_.release();
}

}  // namespace vantarel::storage
