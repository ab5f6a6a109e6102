#pragma once
// The two status records that the start-up index and the world state carry beside the worlds: the
// managed-root synchronisation settings and the portable workspace's synchronisation status.

#include <cstdint>
#include <optional>
#include <string>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "records/commands/presence.hpp"
#include "storage/database/database.hpp"
#include "storage/managed_sync/managed_sync_config.hpp"
#include "storage/startup/workspace_layout.hpp"

namespace vantarel::storage {

// The stored synchronisation state with the unresolved conflicts and the portable sources not available
// here, named as the workspace is registered on this device. CorruptData for an unknown stored state.
Result<records::WorkspaceSyncStatusDto> read_portable_sync_status(DatabasePool& pool, const WorkspaceLayout& workspace);

// Records where the synchronisation stands: the status, its last error code (none clears it), and the
// time of being in step when the status is up to date. One statement, outside any transaction.
Result<void> write_portable_sync_status(DatabasePool& pool, records::WorkspaceSyncState status,
                                        const std::optional<std::string>& last_error_code);

// The database's own Lamport clock, raised to `lamport` when it is below; inside the caller's transaction.
Result<void> raise_own_lamport_clock(Connection& c, std::int64_t lamport);

// The unresolved conflicts, and the portable sources not available on this device.
struct SyncAttentionCounts {
    std::int64_t unresolved_conflicts = 0;
    std::int64_t unavailable_sources = 0;
};
Result<SyncAttentionCounts> count_sync_attention(DatabasePool& pool);

}  // namespace vantarel::storage
