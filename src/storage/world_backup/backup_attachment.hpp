#pragma once
// The backup database attached to the storage connection under one schema name for the time of one
// backup operation (a snapshot, the listing or a restore): attached before its transaction begins and
// detached after it ended, on success and failure alike.

#include <filesystem>
#include <functional>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// The only two schema names that backup statements put into their SQL text.
inline constexpr std::string_view kMainSchema = "main";
inline constexpr std::string_view kBackupSchema = "vantarel_backups";

// Attaches the file under kBackupSchema, its path bound as UTF-8 text. An attachment left behind by an
// earlier failed detach is detached first, so one failure does not end backups for the run. Database
// when either fails.
Result<void> attach_backup_database(Connection& connection, const std::filesystem::path& backup_database);
Result<void> attach_backup_database(Lease& lease, const std::filesystem::path& backup_database);
// The same file attached read-only as it stands on disk, without its write-ahead log or its shared-memory
// index: for reading on a full disk, where there is no room for the index. What is still in the log (a
// pass that has not ended) is not seen.
Result<void> attach_backup_database_as_stored(Connection& connection, const std::filesystem::path& backup_database);
// Database when the detach fails.
Result<void> detach_backup_database(Connection& connection);
Result<void> detach_backup_database(Lease& lease);

// One backup pass on a connection beside the writer (DatabasePool::run_beside_writer): the backup
// database attached there, `snapshot` run on that connection and the attachment detached again, so that
// copying a large world holds up no other caller and reads one committed state of it. Passes run one at
// a time (the backup file has one writer). The connection's, the attach's or the snapshot's failure says
// most, a detach failure only when all else went well.
Result<void> back_up_beside_writer(DatabasePool& pool, const std::filesystem::path& backup_database,
                                   const std::function<Result<void>(Connection&)>& snapshot);

}  // namespace vantarel::storage
