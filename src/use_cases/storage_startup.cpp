#include "use_cases/storage_startup.hpp"

#include <filesystem>
#include <utility>

#include "diagnostics/service.hpp"
#include "managed_fs/import_cleanup.hpp"
#include "managed_fs/managed_files.hpp"
#include "managed_fs/managed_staging.hpp"
#include "managed_fs/managed_walk.hpp"
#include "managed_fs/world_local_scan.hpp"
#include "portable/sync/sync_state_opening.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/startup/bootstrap.hpp"
#include "storage/sync_state/sync_state.hpp"
#include "use_cases/default_world_entries.hpp"
#include "use_cases/import_recovery.hpp"

namespace vantarel::use_cases {

namespace fs = std::filesystem;

using storage::LocalState;
using storage::WorkspaceLayout;

Result<LocalState> begin_storage_startup(const WorkspaceLayout& layout) {
    const fs::path managed_root = VANTAREL_TRY(managed_fs::ensure_plain_directory(layout.managed_root));
    storage::OpenedStorage opened = VANTAREL_TRY(storage::open_local_storage(layout, managed_root));
    LocalState& state = opened.state;
    // Every later walk must find this very folder at the root's path (not, say, an empty mount folder).
    if (auto identity = managed_fs::read_managed_root_identity(managed_root))
        state.managed_sync->root_identity = *identity;

    if (opened.new_world) VANTAREL_TRY(place_default_world_entries(state, opened.world_template, *opened.new_world));
    // The reserved folder of the canonical root, so that its place is checked against that root.
    const fs::path metadata_root = managed_root / storage::kMetadataFolderName;
    recover_orphaned_staging(managed_root, metadata_root, layout.device_id, *state.database);
    // Imports made while no portable workspace was active keep their files under the label "local".
    recover_orphaned_staging(managed_root, metadata_root, managed_fs::kLocalDeviceLabel, *state.database);
    // Half-built copies, archives and extractions of a run that ended mid-operation; never shown.
    if (auto cleaned = managed_fs::remove_leftover_staging_folders(managed_root); !cleaned)
        diagnostics::record_error_event("storage.managed_staging_cleanup", cleaned.error());
    VANTAREL_TRY(storage::ensure_managed_sync_config(*state.database));
    return std::move(state);
}

Result<void> finish_storage_startup(const LocalState& state) {
    const auto worlds = VANTAREL_TRY(storage::read_world_names(*state.database));
    for (const auto& world : worlds)
        VANTAREL_TRY(managed_fs::ensure_local_worlds_directory(*state.managed_root, world.id, world.name));
    return {};
}

Result<LocalState> run_storage_startup(const WorkspaceLayout& layout, bool database_existed) {
    LocalState state = VANTAREL_TRY(begin_storage_startup(layout));
    VANTAREL_TRY(storage::open_portable_workspace(layout, *state.database, database_existed));
    VANTAREL_TRY(finish_storage_startup(state));
    return state;
}

Result<LocalState> start_storage(const WorkspaceLayout& layout, bool database_existed) {
    LocalState state = VANTAREL_TRY(begin_storage_startup(layout));
    VANTAREL_TRY(portable::sync::open_portable_workspace(*state.database, layout, database_existed));
    VANTAREL_TRY(finish_storage_startup(state));
    return state;
}

}  // namespace vantarel::use_cases
