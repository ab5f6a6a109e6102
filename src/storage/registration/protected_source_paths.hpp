#pragma once
// What the start-up recovery of interrupted imports (use_cases/import_recovery.hpp) reads of the
// database: the folders no leftover may be removed from.

#include <filesystem>
#include <vector>

#include "storage/database/database.hpp"
#include "storage/database/sql_result.hpp"

namespace vantarel::storage {

// The native paths of the registered folder sources that this device can read; other platforms'
// locators name no path here and are left out.
SqlResult<std::vector<std::filesystem::path>> read_protected_source_paths(Connection& connection);

}  // namespace vantarel::storage
