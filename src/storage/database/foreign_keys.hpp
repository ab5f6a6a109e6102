#pragma once
// Foreign keys checked at the commit instead of at each statement, for the open transaction only: for
// writes that pass through states where a row names another not written yet.

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

Result<void> defer_foreign_keys(Connection& connection);

// The same with the engine's failure as it is, for steps that run at the SQL layer (the undo restore).
SqlResult<void> defer_foreign_keys_in_sql(Connection& connection);

}  // namespace vantarel::storage
