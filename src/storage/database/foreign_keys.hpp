#pragma once
// Foreign keys checked at the commit instead of at each statement, for the open transaction only: for
// writes that pass through states where a row names another not written yet.

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

Result<void> defer_foreign_keys(Connection& connection);

}  // namespace vantarel::storage
