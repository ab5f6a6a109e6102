#pragma once
// The two status records that the start-up index and the world state carry beside the worlds: the
// managed-root synchronisation settings and the portable workspace's synchronisation status.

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

}  // namespace vantarel::storage
