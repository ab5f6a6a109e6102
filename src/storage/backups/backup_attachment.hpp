#pragma once
// The backup database attached to a leased connection of the local database as "vantarel_backups", for
// the time of one backup snapshot.

#include <filesystem>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// Database when the file cannot be attached.
Result<void> attach_backup_database(Lease& lease, const std::filesystem::path& backup_database);
// Database when the detach fails.
Result<void> detach_backup_database(Lease& lease);

}  // namespace vantarel::storage
