#pragma once
// The work the background tasks sequence, owned by the portable synchronisation, managed-root
// synchronisation and world backup modules. The start-up wiring fills each member in from its owner;
// the tasks decide only when it runs, under which locks, and what is logged and emitted.

#include <any>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "records/commands/presence.hpp"
#include "storage/database/database.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::app::background {

// Where the logical identity repair stopped; its contents belong to the repair. Empty before the
// first batch of a run.
using LogicalIdentityRepairProgress = std::any;

struct PortableWorkspaceServices {
    // One portable pass. The caller holds the managed-root lock and then the portable sync lock.
    std::function<Result<records::PortableSyncResultDto>(const storage::LocalState&)> synchronize_workspace;
    // The synchronisation status as the database holds it: what a failed pass left.
    std::function<Result<records::WorkspaceSyncStatusDto>(const storage::LocalState&)> read_workspace_status;
    // Whether the one-time repair of the logical identities is recorded as done (true without a workspace):
    // until it is, passes wait for the deferred maintenance that makes it.
    std::function<Result<bool>(const storage::LocalState&)> logical_identity_repair_recorded;
    // Whether this device has changes it has not published yet.
    std::function<Result<bool>(const storage::LocalState&)> has_unpublished_changes;
    // A checkpoint of the workspace, under the same two locks.
    std::function<Result<void>(const storage::LocalState&)> checkpoint_portable_workspace;
    // The one-time workspace step of the current layout; takes both locks itself.
    std::function<Result<void>(const storage::LocalState&)> ensure_v157_workspace_migration;
    // One batch of the logical identity repair; true once the whole repair is complete (it then has
    // recorded its completion in the database). The caller holds the gate and both locks.
    std::function<Result<bool>(storage::DatabasePool&, const storage::WorkspaceLayout&, LogicalIdentityRepairProgress&)>
        repair_portable_logical_identities;
};

struct ManagedRootSyncServices {
    // One step of the full scan (force: start over once the work under way is done); takes the write
    // gate and the managed-root lock itself. has_more: call it again (unforced) for the rest, so that
    // the generation it opened is closed.
    std::function<Result<records::ManagedSyncResultDto>(const storage::LocalState&, bool force)> scan_managed_root;
    // Refreshes the mirror for the given absolute paths (possibly none, possibly repeated).
    std::function<Result<records::ManagedSyncResultDto>(const storage::LocalState&, std::vector<std::filesystem::path>)>
        apply_managed_path_changes;
};

struct WorldBackupServices {
    // Copies the active world into the backup database, attached to the connection as "vantarel_backups";
    // runs its own transaction.
    std::function<Result<void>(storage::Connection&)> world_backup_snapshot;
    // How often the loop runs when not every 300 s: set only by a test build's --test-hooks, so that a
    // browser test sees a backup without waiting five minutes.
    std::optional<std::chrono::milliseconds> period_override;
};

struct BackgroundServices {
    PortableWorkspaceServices portable;
    ManagedRootSyncServices managed;
    WorldBackupServices backup;
    // Hands back to the system the memory the process freed and keeps for reuse, and the database's
    // cached pages.
    std::function<void(const storage::LocalState&)> release_memory;
};

}  // namespace vantarel::app::background
