#pragma once
// The world state the interface is handed after a change that can leave another world active (deleting
// a world): the read of the active world's state wired to the storage readers it needs, and the record
// it is sent as.

#include "error/result.hpp"
#include "records/commands/world_state.hpp"
#include "storage/startup/local_state.hpp"
#include "storage/sync_state/workspace_sync.hpp"

namespace vantarel::storage {

// The readers load_active_world_state calls: the world view, the managed-root settings and the
// portable synchronisation status. No synchronisation pass.
WorkspaceSyncServices world_state_read_services();

// The record of what load_active_world_state read, with this run's backup notice.
records::WorldStateDto world_state_record(const LocalState& state, ActiveWorldState loaded);

}  // namespace vantarel::storage
