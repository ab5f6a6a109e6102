#pragma once
// Where the automatic world backups are kept and how their database files are moved: beside the local
// database, carried over once from this device's former folder in the workspace, and moved aside when
// they cannot be used.

#include <filesystem>
#include <optional>
#include <string_view>

#include "error/result.hpp"
#include "util/time.hpp"

namespace vantarel::platform {

inline constexpr std::string_view kBackupDatabaseSuffix = "-world-backups.sqlite3";
inline constexpr std::string_view kLegacyBackupFileName = "vantarel-world-backups.sqlite3";
inline constexpr std::string_view kUnusableBackupMarker = ".corrupt-";

// The database's folder, file name = its stem followed by "-world-backups.sqlite3". CorruptPath for a
// path without a stem or whose stem is not valid UTF-8.
Result<std::filesystem::path> world_backup_database_path(const std::filesystem::path& database_path);

// metadata root / "backups" / device / "vantarel-world-backups.sqlite3". CorruptPath when the device
// identifier does not read as a UUID.
Result<std::filesystem::path> legacy_world_backup_database_path(const std::filesystem::path& metadata_root,
                                                                std::string_view device_id);

// True when the file or its "-wal" or "-shm" companion exists (links are not followed). CorruptPath for
// a path without a file name.
Result<bool> backup_database_files_present(const std::filesystem::path& path);

// When nothing exists at `backup_path` and `legacy_path` is a regular file: copies it and its companions
// under temporary names beside the target, flushes them and moves them into place, the database file
// last. The legacy files stay. Nothing to do is success; Io or CorruptPath otherwise, leaving no
// temporary file behind.
Result<void> migrate_legacy_backup_database(const std::filesystem::path& legacy_path,
                                            const std::filesystem::path& backup_path);

// Renames the file and its companions to the full path followed by ".corrupt-" and the time in
// milliseconds since the Unix epoch (`now_millis`, the current time unless given; then "-1", "-2", …
// while any of the three names is taken), the companions keeping their "-wal" and "-shm" after it.
// Answers the database's new name, or nothing when none of the three files exists; Io with the first
// failed rename (files moved before it stay moved).
Result<std::optional<std::filesystem::path>> move_aside_unusable_backup_database(
    const std::filesystem::path& backup_path, std::int64_t now_millis = util::now_unix_millis());

}  // namespace vantarel::platform
