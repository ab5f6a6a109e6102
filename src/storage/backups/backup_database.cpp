#include "storage/backups/backup_database.hpp"

#include "diagnostics/service.hpp"
#include "error/io_error.hpp"
#include "error/sql_failure.hpp"
#include "platform/world_backup_files.hpp"
#include "storage/database/database.hpp"
#include "storage/database/migrations.hpp"
#include "storage/state/local_state.hpp"
#include "storage/sync_base/sync_base.hpp"

namespace vantarel::storage {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBackupTableStatements =
    "CREATE TABLE IF NOT EXISTS vantarel_world_backups (\n"
    "    id TEXT PRIMARY KEY NOT NULL,\n"
    "    source_room_id TEXT NOT NULL,\n"
    "    source_name TEXT NOT NULL,\n"
    "    snapshot_room_id TEXT NOT NULL UNIQUE REFERENCES rooms (id) ON DELETE RESTRICT,\n"
    "    fingerprint BLOB NOT NULL CHECK (length(fingerprint) = 32),\n"
    "    created_at INTEGER NOT NULL\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS vantarel_world_backups_source_created_idx\n"
    "    ON vantarel_world_backups (source_room_id, created_at DESC);\n";

// Opens, checks and migrates the backup database, then lets it go. A file that came from the workspace
// folder is opened defensively and must pass its integrity check first.
Result<void> make_backup_database_ready(const fs::path& path, bool from_workspace) {
    ConnectionProfile profile = ConnectionProfile::backup();
    profile.untrusted_file = from_workspace;
    PoolHandle pool = VANTAREL_TRY(open_database_pool(path, profile));
    VANTAREL_TRY(check_schema_version(*pool));
    VANTAREL_TRY(run_migrations(*pool));
    auto created = pool->run([](Connection& connection) -> SqlResult<Result<void>> {
        if (auto done = connection.execute(kBackupTableStatements); !done) return Unexpected(std::move(done).error());
        // Snapshot rooms are not portable changes: nothing ever publishes or drains this file's outbox, so
        // recording into it would only make the file grow with every snapshot and every pruned backup.
        return suppress_outbox_for_good(connection);
    });
    if (!created) return Unexpected(CoreError::database(std::move(created).error()));
    return std::move(*created);
}

// Whether a failure to make the file ready says nothing against the file itself: the disk was full or
// failed under it, or another connection held it. Moving the file aside for that would hide every backup
// it holds from then on (the next start makes a fresh, empty one), so it stays in place and is tried
// again at the next start-up, as when moving it aside fails.
bool failure_of_the_moment(const CoreError& error) {
    if (const IoError* io = error.io_error())
        return io->kind() == IoKind::StorageFull || io->kind() == IoKind::QuotaExceeded;
    const SqlFailure* failure = error.sql_failure();
    if (!failure) return false;
    return failure->is_pool_timeout() || failure->disk_failure().has_value() ||
           is_retryable_sqlite_code(failure->result_code());
}

BackupDatabaseStartup unavailable() { return BackupDatabaseStartup{std::nullopt, kNoticeAutomaticBackupsUnavailable}; }

}  // namespace

Result<BackupDatabaseStartup> prepare_backup_database(const fs::path& database_path, const fs::path& metadata_root,
                                                      std::string_view device_id) {
    const fs::path backup_path = VANTAREL_TRY(platform::world_backup_database_path(database_path));
    const fs::path legacy_path = VANTAREL_TRY(platform::legacy_world_backup_database_path(metadata_root, device_id));
    const bool legacy_present = VANTAREL_TRY(platform::backup_database_files_present(legacy_path));

    std::error_code ignored;
    bool carried_over = false;
    if (!fs::exists(fs::symlink_status(backup_path, ignored))) {
        if (auto migrated = platform::migrate_legacy_backup_database(legacy_path, backup_path); !migrated) {
            diagnostics::record_error_event("world_backup.legacy_migration", migrated.error());
            return unavailable();
        }
        carried_over = fs::exists(fs::symlink_status(backup_path, ignored));
    }

    if (auto ready = make_backup_database_ready(backup_path, carried_over); !ready) {
        diagnostics::record_error_event("world_backup.startup", ready.error());
        if (failure_of_the_moment(ready.error())) return unavailable();
        auto preserved = platform::move_aside_unusable_backup_database(backup_path);
        if (!preserved) {
            diagnostics::record_error_message("world_backup.startup_preserve_failed",
                                              "The unusable automatic-backup database could not be moved aside.",
                                              "preserve_error=" + preserved.error().log_text());
        } else if (*preserved) {
            diagnostics::record_error_message("world_backup.startup_preserved",
                                              "The unusable automatic-backup database was moved aside for recovery.",
                                              "");
        }
        return unavailable();
    }

    BackupDatabaseStartup result{backup_path, std::nullopt};
    if (legacy_present) result.notice = kNoticeLegacyBackupCleanupRequired;
    return result;
}

}  // namespace vantarel::storage
