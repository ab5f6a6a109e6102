#pragma once
// The ordered storage start-up: turns the active workspace layout into a ready local storage and returns
// the local state, or the first fatal error. Runs once per process, before any command.

#include <functional>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/state/local_state.hpp"
#include "storage/state/workspace_layout.hpp"

namespace vantarel::storage {

// The last step: binding the database to the workspace and opening its synchronisation state. The
// synchronisation module sits above storage, so the program hands it in; without it only the
// bookkeeping rows are made ready.
using OpenPortableWorkspace = std::function<Result<void>(DatabasePool&, const WorkspaceLayout&, bool database_existed)>;

// `database_existed`: whether the database file existed as a regular file before this start-up.
Result<LocalState> run_storage_startup(const WorkspaceLayout& layout, bool database_existed,
                                       const OpenPortableWorkspace& open_workspace = nullptr);

}  // namespace vantarel::storage
