#pragma once
// The `portable_workspace_identity` row that ties this database to one workspace and device, and what
// the opening of the synchronisation state decides on. Each call runs inside the caller's transaction;
// Database for a failing statement.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

struct StoredWorkspaceIdentity {
    std::string workspace_id;
    std::string local_device_id;
    std::int64_t protocol_version = 0;
};

// None for a database new to every workspace.
Result<std::optional<StoredWorkspaceIdentity>> read_workspace_identity(Connection& c);

// Protocol 1, created and updated now.
Result<void> insert_workspace_identity(Connection& c, std::string_view workspace_id, std::string_view device_id);

// The same row stamped `now`, unless the database has one already, which stays as it is.
Result<void> ensure_workspace_identity(Connection& c, std::string_view workspace_id, std::string_view device_id,
                                       std::int64_t now);

Result<void> set_workspace_device_id(Connection& c, std::string_view device_id);

// Entity versions plus applied operations: zero for a database that never synchronised.
Result<std::int64_t> count_synchronisation_history(Connection& c);

// "PRAGMA quick_check" answers "ok".
Result<bool> quick_check_passes(Connection& c);

}  // namespace vantarel::storage
