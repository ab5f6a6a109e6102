#pragma once
// What the undo records and how: the tables it watches and the recorder that records them. Shared
// by the bracket (recording a change) and the undo (recording what the undo itself writes).

#include <array>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "storage/database/database.hpp"
#include "storage/database/sqlite_session.hpp"

namespace vantarel::storage {

// The world tables an undo takes back, child-first: the tables of the worlds themselves, then those that
// their cascades empty (package identities and links, the local-content mirror, managed references). An
// undo deletes in this order and inserts and updates in the reverse one, so that a cascade or a delete
// trigger never meets a row the undo still has to delete, and a link is in place before the
// internet-world poster that needs it.
inline constexpr std::array<std::string_view, 19> kUndoWorldTables = {
    "poster_assets",
    "wall_poster_faces",
    "source_wall_posters",
    "wall_posters",
    "door_locks",
    "floor_lines",
    "plan_lights",
    "boxes",
    "cabinets",
    "plan_segments",
    "folder_sources",
    "rooms",
    "app_preferences",
    "world_standard_links",
    "world_standard_identities",
    "world_standard_metadata",
    "local_world_sync_entries",
    "local_world_sync_state",
    "managed_global_references",
};

// References outside the world tables that the world tables' cascades set to NULL. They are recorded so
// that an undo can name the row again, and otherwise left as the managed root's scans keep them.
struct ClearedReference {
    std::string_view table;
    std::string_view column;
    std::string_view parent;  // the world table the column names
};
inline constexpr std::array<ClearedReference, 2> kClearedReferences = {{
    {"managed_sync_config", "home_room_id", "rooms"},
    {"managed_sync_entries", "folder_source_id", "folder_sources"},
}};

// Records every row written to the tables above on this connection while it lives (through SQLite's
// pre-update hook), and gives them as a changeset in the session extension's format: per table, in the
// order above, its header, then each row's net change since the recording began (a row made and removed
// again, or updated back to what it was, none), with the same values, flags and operations the
// extension writes. The extension itself compiles its table-info and SELECT statements and a savepoint
// anew for every changeset; this reads each table's columns once per process and the rows' values as
// they are written. Recordings on one connection nest: the newest ends first.
class RowRecorder {
public:
    // Database on failure (nothing is left recording).
    static SqlResult<std::unique_ptr<RowRecorder>> start(Connection& connection);
    ~RowRecorder();
    RowRecorder(const RowRecorder&) = delete;
    RowRecorder& operator=(const RowRecorder&) = delete;

    // The rows recorded so far; the recording goes on.
    SqlResult<UndoChangeset> changes() const;

    struct Table;
    struct Row;

private:
    explicit RowRecorder(sqlite3* db);
    static void on_write(void* self, sqlite3* db, int op, const char* database, const char* table,
                         sqlite3_int64 old_rowid, sqlite3_int64 new_rowid);
    void take(int op, const char* table);

    sqlite3* db_;
    void* previous_ = nullptr;  // the recording this one nests in
    std::vector<std::unique_ptr<Table>> tables_;
    std::optional<SqlFailure> failure_;
};

// A recording of the tables above on this connection. Database on failure.
SqlResult<std::unique_ptr<RowRecorder>> start_undo_session(Connection& connection);
// The rows recorded so far; the recording goes on.
SqlResult<UndoChangeset> recorded_changes(const RowRecorder& recorder);

// Ends its recording when destroyed, on the pool's worker.
class UndoRecording {
public:
    static Result<std::unique_ptr<UndoRecording>> start(DatabasePool& pool);
    ~UndoRecording();
    UndoRecording(const UndoRecording&) = delete;
    UndoRecording& operator=(const UndoRecording&) = delete;

    // The rows recorded, ending the recording; nothing when they exceed `limit_bytes`.
    SqlResult<std::optional<UndoChangeset>> finish(std::size_t limit_bytes);

private:
    UndoRecording(DatabasePool& pool, std::unique_ptr<RowRecorder> recorder)
        : pool_(pool), recorder_(std::move(recorder)) {}
    DatabasePool& pool_;
    std::unique_ptr<RowRecorder> recorder_;
};

}  // namespace vantarel::storage
