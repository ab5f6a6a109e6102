#pragma once
// The program's storage start-up: the managed root made ready, the database half of storage
// (storage/startup/bootstrap.hpp), what an earlier run left on the disk, and every world's folder, with
// the portable synchronisation's opening of the workspace between the two halves below.

#include "error/result.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::use_cases {

// The start-up in two halves around the step that binds the database to the workspace and opens its
// synchronisation state.
// First: the managed root made a plain folder, the database opened, checked and migrated, the first world
// seeded with its entries, the backup database, staging left by an earlier run recovered or removed, the
// managed-root settings row.
Result<storage::LocalState> begin_storage_startup(const storage::WorkspaceLayout& layout);
// Last: every world's folder below the managed root.
Result<void> finish_storage_startup(const storage::LocalState& state);

// Both halves with only the bookkeeping rows of the workspace made ready in between, for a start-up
// without the synchronisation. `database_existed`: whether the database file existed as a regular file
// before this start-up.
Result<storage::LocalState> run_storage_startup(const storage::WorkspaceLayout& layout, bool database_existed);

// Both halves with the synchronisation's opening of the workspace between them. The first fatal error
// ends it.
Result<storage::LocalState> start_storage(const storage::WorkspaceLayout& layout, bool database_existed);

}  // namespace vantarel::use_cases
