/*
 * Lists the stored backups and copies one back into the main database as a new world. Both
 * operations attach the backup database, work and detach within a single call on the connection,
 * since an attachment belongs to the connection that made it. The list only reads. A restore opens
 * its own transaction, checks the password, fills a temporary map from backed-up sources to main
 * sources, and then has the room copied through that map. An error from the work itself takes
 * precedence over one from the detach.
 */
#include "storage/world_backup/world_backup.hpp"

#include <cstdint>
#include <utility>

#include "rules/user_text.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/world_backup/room_copy.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

// With each backup the snapshot's size and the creation time of the world it came from, while that
// world exists: what tells backups of worlds of one name apart.
const std::string kListBackups =
    "SELECT backups.id, backups.source_room_id, backups.source_name, backups.created_at, rooms.password_hash IS NOT "
    "NULL AS password_protected, rooms.grid_width, rooms.grid_depth, source.created_at AS source_created_at FROM " +
    std::string(kBackupSchema) + ".vantarel_world_backups backups JOIN " + std::string(kBackupSchema) +
    ".rooms rooms ON rooms.id = backups.snapshot_room_id LEFT JOIN " + std::string(kMainSchema) +
    ".rooms source ON source.id = backups.source_room_id ORDER BY backups.source_name "
    "COLLATE NOCASE, backups.created_at DESC, backups.id DESC";

// The salt and hash are selected along with the room id because verify_world_password reads them
// from this same row. The inner join makes a record whose snapshot room is gone look like an
// unknown backup.
const std::string kReadBackup = "SELECT backups.snapshot_room_id, rooms.password_salt, rooms.password_hash FROM " +
                                std::string(kBackupSchema) + ".vantarel_world_backups backups JOIN " +
                                std::string(kBackupSchema) +
                                ".rooms rooms ON rooms.id = backups.snapshot_room_id WHERE backups.id = ?1";

// The backed-up sources the snapshot room's boxes and source posters name.
const std::string kSnapshotSources = "SELECT id, locator_hash FROM " + std::string(kBackupSchema) +
                                     ".folder_sources WHERE id IN (SELECT "
                                     "folder_source_id FROM " +
                                     std::string(kBackupSchema) +
                                     ".boxes WHERE room_id = ?1 UNION SELECT "
                                     "w.folder_source_id FROM " +
                                     std::string(kBackupSchema) + ".source_wall_posters w JOIN " +
                                     std::string(kBackupSchema) +
                                     ".plan_segments s ON s.id = w.segment_id WHERE s.room_id = ?2)";

using Attach = Result<void> (*)(Connection&, const std::filesystem::path&);

// Work on the connection between an attach and a detach, whatever the work gave. The work's error
// comes before the detach's.
template <class F>
auto with_backups_attached(const LocalState& state, F&& work, Attach attach = &attach_backup_database)
    -> std::invoke_result_t<F&, Connection&> {
    using R = std::invoke_result_t<F&, Connection&>;
    // The path is dereferenced without a test, so callers first make sure the session has one.
    // Failures of the attach, the work and the detach travel as an R inside a successful
    // SqlResult; only the pool's own failure uses the outer layer.
    auto ran = state.database->run([&](Connection& c) -> SqlResult<R> {
        if (auto attached = attach(c, *state.backup_database_path); !attached)
            return R(Unexpected(std::move(attached).error()));
        R result = work(c);
        // The detach is tried even after failed work, but its error replaces only a success. A
        // list that was read in full is therefore still reported as failed when the detach fails.
        if (auto detached = detach_backup_database(c); !detached && result)
            return R(Unexpected(std::move(detached).error()));
        return result;
    });
    if (!ran) return Unexpected(CoreError::database(std::move(ran).error()));
    return std::move(*ran);
}

Result<std::vector<records::WorldBackupDto>> read_backups(Connection& c) {
    // The statement goes out of scope before the caller detaches; SQLite does not detach a
    // database that a statement is still reading.
    auto rows = VANTAREL_TRY(prepare(c, kListBackups));
    std::vector<records::WorldBackupDto> backups;
    while (VANTAREL_TRY(step(rows))) {
        const RowColumns cols(rows);
        records::WorldBackupDto backup;
        backup.id = VANTAREL_TRY(cols.text("id"));
        backup.source_room_id = VANTAREL_TRY(cols.text("source_room_id"));
        backup.source_name = VANTAREL_TRY(cols.text("source_name"));
        backup.created_at = VANTAREL_TRY(cols.int64("created_at"));
        backup.password_protected = VANTAREL_TRY(cols.boolean("password_protected"));
        backup.grid_width = VANTAREL_TRY(cols.int32("grid_width"));
        backup.grid_depth = VANTAREL_TRY(cols.int32("grid_depth"));
        // NULL when the world the backup came from no longer exists in the main database, as the
        // left join then finds no row.
        backup.source_created_at = VANTAREL_TRY(cols.optional_int64("source_created_at"));
        backups.push_back(std::move(backup));
    }
    return backups;
}

// Binds every backed-up source of the snapshot room to a source of the main database: the same id, else
// the same location, else the backed-up row brought back as it was.
Result<void> rebind_sources(Connection& c, std::string_view snapshot_room) {
    // The temporary table lives as long as the connection, so a later restore finds it already
    // there. It is emptied before use: pairs left by an earlier restore would collide on the
    // primary key or point to sources chosen for another backup.
    VANTAREL_TRY(sql(c.execute(kCreateSourceMap)));
    VANTAREL_TRY(sql(c.execute("DELETE FROM " + std::string(kSourceMapTable))));
    auto sources = VANTAREL_TRY(prepare(c, kSnapshotSources));
    sources.bind(1, snapshot_room).bind(2, snapshot_room);
    struct Row {
        std::string id;
        std::vector<std::uint8_t> locator_hash;
    };
    // The rows are collected first, so that reading is finished before the loop below starts to
    // write sources.
    std::vector<Row> rows;
    while (VANTAREL_TRY(step(sources))) {
        const RowColumns cols(sources);
        rows.push_back(Row{VANTAREL_TRY(cols.text("id")), sources.column_blob(1)});
    }
    // Suppose the backup names source A. If main still has A, the pair is A to A. If main lacks A
    // but has B with the same locator hash, the pair is A to B. If it has neither, A is copied
    // into main and paired with itself.
    for (const Row& row : rows) {
        std::optional<std::string> target;
        if (VANTAREL_TRY(source_row_exists(c, row.id))) target = row.id;
        if (!target) target = VANTAREL_TRY(find_source_id_with_locator_hash(c, kMainSchema, row.locator_hash, {}));
        if (!target) {
            // A plain insert is enough, as the lookup by id has just shown that main has no such
            // row.
            VANTAREL_TRY(copy_source_row_between(c, row.id, kBackupSchema, kMainSchema, SourceRowCopy::Insert));
            target = row.id;
        }
        // Sources that keep their id get a pair too, so the map covers each source the snapshot
        // room uses.
        auto pair = VANTAREL_TRY(prepare(
            c, "INSERT INTO " + std::string(kSourceMapTable) + " (source_id, target_source_id) VALUES (?1, ?2)"));
        pair.bind(1, std::string_view(row.id)).bind(2, std::string_view(*target));
        VANTAREL_TRY(run(pair));
    }
    return {};
}

// Runs inside the caller's transaction and relies on it to roll back after an error. The password
// is checked before the first write, and the source map is filled before the copy that reads it.
Result<void> restore_in_transaction(Connection& c, std::string_view backup_id, std::string_view name,
                                    const std::optional<std::string>& password, const std::string& world_id) {
    auto backup = VANTAREL_TRY(prepare(c, kReadBackup));
    backup.bind(1, backup_id);
    if (!VANTAREL_TRY(step(backup))) return fail(ErrorKind::NotFound);
    const std::string snapshot_room = VANTAREL_TRY(RowColumns(backup).text("snapshot_room_id"));
    // An absent password stays distinct from an empty one. The view points into the caller's
    // string, which outlives this call.
    std::optional<std::string_view> offered;
    if (password) offered = *password;
    // The password the world had when it was backed up.
    VANTAREL_TRY(verify_world_password(backup, offered));

    VANTAREL_TRY(rebind_sources(c, snapshot_room));
    // The target flag keeps its default, so the copy goes from the backup schema to main. The new
    // world takes the next sort position and a single timestamp for its rows.
    RoomCopyRequest copy;
    copy.source_room_id = snapshot_room;
    copy.target_room_id = world_id;
    copy.name = std::string(name);
    copy.sort_order = VANTAREL_TRY(next_world_sort_order(c));
    copy.now = now_unix_millis();
    copy.source_in_backups = true;
    // The password was verified above; the restored world itself opens without one.
    copy.clear_password = true;
    copy.remap_sources = true;
    return copy_room_between_schemas(c, copy);
}

}  // namespace

Result<std::vector<records::WorldBackupDto>> list_world_backups(const LocalState& state) {
    if (!state.backup_database_path) return std::vector<records::WorldBackupDto>();
    auto listed = with_backups_attached(state, [](Connection& c) { return read_backups(c); });
    // Only a full disk leads to the second attempt; any other error is returned at once. The
    // second attempt has no further fallback, so its error reaches the caller.
    if (listed || !listed.error().is_storage_full()) return listed;
    // A full disk has no room for the backup file's shared-memory index: the list is read from the file
    // as stored (each pass ends by moving its log into the file).
    note_recording_skipped_disk_full();
    return with_backups_attached(
        state, [](Connection& c) { return read_backups(c); }, &attach_backup_database_as_stored);
}

Result<RestoredWorldBackup> restore_world_backup_snapshot(const LocalState& state, std::string_view backup_id,
                                                          std::string_view name,
                                                          const std::optional<std::string>& password) {
    if (!state.backup_database_path) return fail(ErrorKind::WorldBackupsUnavailable);
    const std::string trimmed = VANTAREL_TRY(rules::validate_new_world_name(name));
    // Made before the transaction because it is needed twice: as the room id from which the copied
    // rows derive theirs, and in the result.
    const std::string world_id = util::Uuid::new_v7().to_string();

    // Written out instead of using with_backups_attached, which would turn a failed detach into a
    // failed restore although the world is already committed.
    auto ran = state.database->run([&](Connection& c) -> SqlResult<Result<RestoredWorldBackup>> {
        using R = Result<RestoredWorldBackup>;
        if (auto attached = attach_backup_database(c, *state.backup_database_path); !attached)
            return R(Unexpected(std::move(attached).error()));
        // IMMEDIATE takes the write lock before the first read, so no other writer can change the
        // sources or the sort order between their lookup and the commit. Each following step runs
        // only if the one before succeeded, which keeps the first error.
        Result<void> stored = sql(c.execute("BEGIN IMMEDIATE"));
        if (stored) stored = restore_in_transaction(c, backup_id, trimmed, password, world_id);
        if (stored) stored = sql(c.execute("COMMIT"));
        // Covers a failed step as well as a failed COMMIT. SQLite ends the transaction itself
        // after some errors, and a ROLLBACK without one would fail, hence the test. The result is
        // ignored because the error to report is already held.
        if (c.in_transaction()) (void)c.execute("ROLLBACK");
        // Only after the transaction has ended, since SQLite refuses to detach a database inside
        // one.
        Result<void> detached = detach_backup_database(c);
        if (!stored) return R(Unexpected(std::move(stored).error()));
        return R(RestoredWorldBackup{world_id, std::move(detached)});
    });
    if (!ran) return Unexpected(CoreError::database(std::move(ran).error()));
    return std::move(*ran);
}

}  // namespace vantarel::storage
