#pragma once
// Reading the automatic backups back: the list the world selector shows, and the storage body of a
// restore, which copies one backup into the main database as a new, unprotected world bound to the
// sources the main database already knows (by id, then by location) or brings back.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/commands/world_state.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::storage {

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
