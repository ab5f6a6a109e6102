#pragma once
// The open workspace items of a world as the interface receives them when it switches to the world.

#include <string_view>

#include "error/result.hpp"
#include "records/commands/workspace_session.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// Makes sure the world has its session row, then reads it with its items, most recently used first
// (ties in creation order). An item row that does not read is left out, counted and logged
// ("workspace_session.invalid_record"). Database on a failing statement, including a world that
// does not exist.
Result<records::WorkspaceSessionDto> load_workspace_session_view(DatabasePool& pool, std::string_view world_id);

}  // namespace vantarel::storage
