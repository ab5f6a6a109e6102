/*
 * Fills the table of calls that the background tasks run, binding its slots to functions of the
 * use-case, storage and portable-sync modules. Some are bound directly by address; the rest go
 * through captureless lambdas, several of which settle the answer for a state without a workspace
 * or drop a result the slot has no place for. Building the table runs none of this work: the
 * entries act later, on the state, pool or connection their caller hands in.
 */
#include "app/background_services.hpp"

#include <malloc.h>

#include <utility>

#include "portable/sync/logical_identity_repair.hpp"
#include "storage/database/database.hpp"
#include "storage/sync_state/sync_state.hpp"
#include "storage/world_backup/world_backup.hpp"
#include "use_cases/managed_sync_calls.hpp"
#include "use_cases/workspace_sync.hpp"

namespace vantarel::app {

Result<void> ensure_v157_workspace_migration(const storage::LocalState& state) {
    auto ran = use_cases::run_v157_workspace_migration(state);
    // Only a failure is passed on; the value of a successful run is dropped, since the slot
    // reports a plain Result<void>.
    if (!ran) return Unexpected(std::move(ran).error());
    return {};
}

background::BackgroundServices startup_background_services() {
    background::BackgroundServices services;
    services.portable.synchronize_workspace = &use_cases::synchronize_workspace;
    services.portable.read_workspace_status =
        [](const storage::LocalState& state) -> Result<records::WorkspaceSyncStatusDto> {
        // The status has no neutral value to report without a workspace, so this is an error,
        // unlike the two queries below.
        if (!state.workspace_layout) return fail(ErrorKind::WorkspaceUnavailable);
        return storage::read_portable_sync_status(*state.database, *state.workspace_layout);
    };
    services.portable.has_unpublished_changes = [](const storage::LocalState& state) -> Result<bool> {
        if (!state.workspace_layout) return false;
        return storage::run_on_pool(*state.database, storage::has_unpublished_changes);
    };
    services.portable.logical_identity_repair_recorded = [](const storage::LocalState& state) -> Result<bool> {
        // Without a workspace the repair counts as already recorded, so a caller that acts on
        // false finds nothing to do.
        if (!state.workspace_layout) return true;
        return storage::logical_identity_repair_recorded(*state.database);
    };
    services.portable.checkpoint_portable_workspace = &use_cases::checkpoint_portable_workspace;
    services.portable.ensure_v157_workspace_migration = &ensure_v157_workspace_migration;
    services.portable.repair_portable_logical_identities =
        [](storage::DatabasePool& pool, const storage::WorkspaceLayout& layout,
           background::LogicalIdentityRepairProgress& progress) -> Result<bool> {
        // The progress is a std::any kept by the caller. An empty one gets a fresh value here;
        // `steps` then points into it, so what the repair changes is still there on the next call
        // with the same object.
        if (!progress.has_value()) progress = portable::sync::LogicalIdentityRepairProgress{};
        auto* steps = std::any_cast<portable::sync::LogicalIdentityRepairProgress>(&progress);
        // The pointer form of any_cast gives null, not an exception, when the any holds another
        // type.
        if (steps == nullptr) return Unexpected(CoreError(ErrorKind::CorruptData));
        return portable::sync::repair_portable_logical_identities(pool, layout, *steps);
    };
    services.managed.scan_managed_root = [](const storage::LocalState& state, bool force) {
        return use_cases::scan_managed_root(state, force);
    };
    services.managed.apply_managed_path_changes = [](const storage::LocalState& state,
                                                     std::vector<std::filesystem::path> paths) {
        return use_cases::apply_managed_path_changes(state, std::move(paths));
    };
    services.backup.world_backup_snapshot = [](storage::Connection& connection) -> Result<void> {
        // Whether a backup was written or the world was unchanged, the step is done.
        auto written = storage::world_backup_snapshot(connection);
        if (!written) return Unexpected(std::move(written).error());
        return {};
    };
    services.release_memory = [](const storage::LocalState& state) {
        // The database may be absent; the trim below runs either way.
        if (state.database) storage::release_cache_memory(*state.database);
        // glibc's allocator keeps freed memory in each thread's heap; a trim hands the free pages of
        // every heap back to the system.
        malloc_trim(0);
    };
    return services;
}

}  // namespace vantarel::app
