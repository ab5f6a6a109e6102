#pragma once
// The one way a stored row is changed at the revision the caller read it with: the UPDATE (or DELETE)
// names the row and that revision in its WHERE clause, and exactly one row must change. No row changed
// means the row moved on or went since it was read, which the user sees as a revision conflict.

#include <optional>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// Runs `change` on `c`. A UNIQUE or PRIMARY KEY refusal is answered as `on_key_clash` when the caller
// names one (a cell already taken, a name already used), else as the database failure it is.
Result<void> run_at_revision(Connection& c, Statement& change, std::optional<ErrorKind> on_key_clash = std::nullopt);

}  // namespace vantarel::storage
