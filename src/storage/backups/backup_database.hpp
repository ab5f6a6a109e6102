#pragma once
// The automatic-backup database at start-up: found beside the local database (carried over from the
// workspace folder the first time), opened, migrated and given its backup table. Only a path that cannot
// be formed is an error; any other failure leaves backups unavailable for this run, with a notice.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"

namespace vantarel::storage {

struct BackupDatabaseStartup {
    std::optional<std::filesystem::path> path;  // absent: automatic backups unavailable until the next start
    std::optional<std::string> notice;          // a start-up notice key, when the interface must say something
};

// CorruptPath when the backup database's path or its former path in the workspace cannot be formed.
Result<BackupDatabaseStartup> prepare_backup_database(const std::filesystem::path& database_path,
                                                      const std::filesystem::path& metadata_root,
                                                      std::string_view device_id);

}  // namespace vantarel::storage
