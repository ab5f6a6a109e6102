#pragma once
// The program's storage start-up: storage's two halves with the portable synchronisation's opening of
// the workspace between them (storage/startup/bootstrap.hpp).

#include "error/result.hpp"
#include "storage/state/local_state.hpp"
#include "storage/state/workspace_layout.hpp"

namespace vantarel::use_cases {

// `database_existed`: whether the database file existed as a regular file before this start-up. The
// first fatal error ends it.
Result<storage::LocalState> start_storage(const storage::WorkspaceLayout& layout, bool database_existed);

}  // namespace vantarel::use_cases
