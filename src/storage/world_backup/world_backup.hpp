#pragma once
// A world's automatic backups: the attached backup database, the snapshot of the active world, and
// reading backups back and restoring one. Other modules include this header of the folder only; the
// copy of a room between the two schemas is its own.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/commands/world_state.hpp"
#include "storage/database/database.hpp"
#include "storage/state/local_state.hpp"
#include "util/bytes.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

// The backup database attached to the storage connection under one schema name for the time of one
// backup operation (a snapshot, the listing or a restore): attached before its transaction begins and
// detached after it ended, on success and failure alike.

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

// The automatic backup of the active world: a content fingerprint of the world, compared with that of
// its newest backup; when it differs, the pruning of the world's backups to the four newest, a snapshot
// room in the attached backup schema with the world's portable sources and portal-target rooms, the backup
// record (five kept) and the clean-up of what the pruned ones leave behind. One "BEGIN IMMEDIATE"
// transaction.

inline constexpr std::size_t kWorldBackupsKept = 5;

using WorldFingerprint = std::array<std::uint8_t, 32>;

// Feeds one field: its length as 8 little-endian bytes, then the bytes.
void hash_length_prefixed(util::Sha256Hasher& hasher, util::ByteView bytes);

// The SHA-256 of the world's revisions, password columns, artwork digests and poster faces, read from
// `main` inside the caller's transaction. NotFound when the room does not exist.
Result<WorldFingerprint> world_backup_fingerprint(Connection& connection, std::string_view room_id);

// Runs on a connection with the backup schema attached and no transaction open: true when a new backup
// was stored, false when the world is unchanged since its newest backup (nothing is written). Database
// (also when no world exists) or NotFound; on failure nothing of the snapshot stays and no transaction
// is left open. Writes only the backup schema.
Result<bool> world_backup_snapshot(Connection& connection);
Result<bool> world_backup_snapshot(Lease& lease);

// Reading the automatic backups back: the list the world selector shows, and the storage body of a
// restore, which copies one backup into the main database as a new, unprotected world bound to the
// sources the main database already knows (by id, then by location) or brings back.

// Every backup, by source name without regard to ASCII case, newest first, then by id descending. An
// empty list when the session has no backup database. Database when a row or the detach fails.
Result<std::vector<records::WorldBackupDto>> list_world_backups(const LocalState& state);

struct RestoredWorldBackup {
    std::string world_id;
    // The detach after the commit. When it failed the world is stored, and its caller takes it back.
    Result<void> detached;
};

// WorldBackupsUnavailable without a backup database; InvalidWorldName (checked before anything is
// attached); NotFound for an unknown backup; WorldPasswordRequired, InvalidWorldPassword, CorruptData or
// Crypto from the password the world had when it was backed up; Database for the attach or any statement.
// Every failure leaves the main database as it was.
Result<RestoredWorldBackup> restore_world_backup_snapshot(const LocalState& state, std::string_view backup_id,
                                                          std::string_view name,
                                                          const std::optional<std::string>& password);

}  // namespace vantarel::storage
