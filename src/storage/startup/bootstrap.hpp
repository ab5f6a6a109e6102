#pragma once
// The ordered storage start-up: turns the active workspace layout into a ready local storage and returns
// the local state, or the first fatal error. Runs once per process, before any command.

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/state/local_state.hpp"
#include "storage/state/workspace_layout.hpp"

namespace vantarel::storage {

// The start-up in two halves around the step that binds the database to the workspace and opens its
// synchronisation state: that step belongs to the synchronisation module above storage, which the program's
// start-up (use_cases/storage_startup.hpp) runs between them.
// First: the database opened, checked and migrated, the first world seeded, the backup database, staging
// left by an earlier run recovered or removed, the managed-root settings row.
Result<LocalState> begin_storage_startup(const WorkspaceLayout& layout);
// Last: every world's folder below the managed root.
Result<void> finish_storage_startup(const LocalState& state);

// Both halves with only the bookkeeping rows of the workspace made ready in between, for a start-up
// without the synchronisation. `database_existed`: whether the database file existed as a regular file
// before this start-up.
Result<LocalState> run_storage_startup(const WorkspaceLayout& layout, bool database_existed);

}  // namespace vantarel::storage
