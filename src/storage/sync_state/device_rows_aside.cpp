/*
 * Carries this device's own rows across a rebuild of the projection by running the workspace,
 * source binding and managed reference helpers in turn; the first failure ends the sequence, and
 * both directions must be given the same `where`.
 */
#include "storage/sync_state/sync_state.hpp"

#include "storage/database/database.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/sync_base/sync_base.hpp"
#include "storage/workspace_session/workspace_rows_aside.hpp"

namespace vantarel::storage {

Result<void> keep_device_rows_aside(Connection& c, RowsAside where) {
    VANTAREL_TRY(sql(keep_workspace_rows_aside(c, where)));
    VANTAREL_TRY(keep_source_bindings_aside(c));
    return keep_managed_references_aside(c, where);
}

Result<void> put_device_rows_back(Connection& c, RowsAside where) {
    VANTAREL_TRY(sql(put_workspace_rows_back(c, where)));
    VANTAREL_TRY(remove_bindings_of_missing_sources(c));
    return put_managed_references_back(c, where);
}

// Only the managed references are asked; the workspace rows are not looked at.
Result<bool> device_rows_wait_in_database(Connection& c) { return managed_references_wait_in_database(c); }

}  // namespace vantarel::storage
