#pragma once
// This device's open items, their sessions and drafts, and its references into boxes belong to worlds and
// boxes that a wholesale replacement of the world tables (an undo, a synchronisation seed) deletes by
// cascade. They are copied aside first, on the same connection, and put back afterwards where their world
// or box still exists.

#include <string_view>

#include "storage/database/database.hpp"
#include "storage/database/rows_aside.hpp"

namespace vantarel::storage {

SqlResult<void> keep_workspace_rows_aside(Connection& connection, RowsAside where = RowsAside::OnConnection);

// Inserts the kept rows whose owner exists and drops the copies.
SqlResult<void> put_workspace_rows_back(Connection& connection, RowsAside where = RowsAside::OnConnection);

}  // namespace vantarel::storage
