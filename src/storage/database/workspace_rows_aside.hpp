#pragma once
// This device's open items, their sessions and drafts, and its references into boxes belong to worlds and
// boxes that a wholesale replacement of the world tables (an undo, a synchronisation seed) deletes by
// cascade. They are copied aside first, on the same connection, and put back afterwards where their world
// or box still exists.

#include <string_view>

#include "storage/database/database.hpp"

namespace vantarel::storage {

// Where the copies wait: on the connection while one transaction replaces the tables, or in the database
// itself when the replacement commits before the rows can go back, so that a process stopped in between
// still finds them at its next start.
enum class RowsAside : std::uint8_t { OnConnection, InDatabase };

// The schema name of the copies: "temp" or "main".
std::string_view rows_aside_schema(RowsAside where);

SqlResult<void> keep_workspace_rows_aside(Connection& connection, RowsAside where = RowsAside::OnConnection);

// Inserts the kept rows whose owner exists and drops the copies.
SqlResult<void> put_workspace_rows_back(Connection& connection, RowsAside where = RowsAside::OnConnection);

}  // namespace vantarel::storage
