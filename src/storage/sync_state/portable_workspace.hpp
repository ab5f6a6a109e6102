#pragma once
// Opening the portable workspace on the local database at start-up: the integrity check, the identity
// row that ties this database to one workspace and device, and the synchronisation bookkeeping rows.

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::storage {

// The one-time repair that gives portable entities their logical identities.
inline constexpr const char* kLogicalIdentitiesMigrationKey = "portable-logical-identities-v1";

// CorruptData when "PRAGMA quick_check" does not answer "ok"; InvalidWorkspaceMetadata when the layout's
// workspace or device identifier is not a canonical UUID; Database on a failing statement. The
// bookkeeping is written in one transaction. On a new database (`database_existed` false) with no
// synchronisation history the logical-identity repair has nothing to do and is recorded as done.
Result<void> open_portable_workspace(const WorkspaceLayout& layout, DatabasePool& pool, bool database_existed);

// Whether the logical-identity repair is recorded as done. Database.
Result<bool> logical_identity_repair_recorded(DatabasePool& pool);

}  // namespace vantarel::storage
