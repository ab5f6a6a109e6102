#pragma once
// The synchronisation cycle of the workspace: the portable passes that bring the local database and the
// portable workspace folder into step, the managed step between them, the checkpoint, and the one-time
// migration step of a workspace.
//
// Lock order: every synchronising path takes the state's managed_root_lock, then its
// portable_sync_lock, and lets them go in reverse. synchronize_workspace and
// checkpoint_portable_workspace expect the caller to hold both; run_v157_workspace_migration takes them
// itself. None of them takes the write gate.

#include "error/result.hpp"
#include "records/commands/presence.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::use_cases {

// A portable pass (other devices' changes applied, this device's outbox published), the managed
// materialisation that gives the managed root's top-level items their boxes in every world, and a
// second pass when that changed anything (the counters of both passes added, saturating). Every applied
// envelope, and every pass that applied any, makes the undo entry taken before it stale.
// WorkspaceUnavailable without an active workspace.
Result<records::PortableSyncResultDto> synchronize_workspace(const storage::LocalState& state);

// The metadata folders, then a forced checkpoint. WorkspaceUnavailable without an active workspace.
Result<void> checkpoint_portable_workspace(const storage::LocalState& state);

// Takes both locks, synchronises and, while the workspace carries no migration marker, also writes a
// forced checkpoint and then the marker.
Result<records::PortableSyncResultDto> run_v157_workspace_migration(const storage::LocalState& state);

}  // namespace vantarel::use_cases
