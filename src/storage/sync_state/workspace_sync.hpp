#pragma once
// The entry points that bring the local database and the portable workspace folder into step, and the
// read of everything the interface shows of the active world.
//
// Lock order: every synchronising path takes the state's managed_root_lock, then its
// portable_sync_lock, and lets them go in reverse. synchronize_workspace and
// checkpoint_portable_workspace expect the caller to hold both; run_v157_workspace_migration takes them
// itself. None of them takes the write gate.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "records/commands/floor_plan.hpp"
#include "records/commands/presence.hpp"
#include "records/commands/world_state.hpp"
#include "records/defaults/preferences.hpp"
#include "storage/database/database.hpp"
#include "storage/startup/local_state.hpp"
#include "storage/startup/workspace_layout.hpp"

namespace vantarel::storage {

// The work of the portable synchronisation, the managed-root synchronisation and the world view that
// these entry points sequence. The start-up wiring fills them in from the modules that own them.
struct WorkspaceSyncServices {
    // One portable pass: apply other devices' changes, publish this device's outbox.
    std::function<Result<records::PortableSyncResultDto>(DatabasePool&, const WorkspaceLayout&)> apply_incoming_changes;
    // True when it created or changed a box.
    std::function<Result<bool>(const LocalState&)> materialize_managed_sources;
    std::function<Result<void>(const std::filesystem::path& workspace_root, std::string_view device_id)>
        ensure_workspace_metadata_layout;
    std::function<Result<void>(DatabasePool&, const WorkspaceLayout&, bool force)> write_workspace_checkpoint;
    // True when the workspace carries the migration marker.
    std::function<Result<bool>(const WorkspaceLayout&)> read_v157_migration_marker;
    std::function<Result<void>(const WorkspaceLayout&)> write_v157_migration_marker;
    std::function<Result<records::ManagedSyncConfigDto>(DatabasePool&)> load_managed_sync_config;
    std::function<Result<records::WorkspaceSyncStatusDto>(DatabasePool&, const WorkspaceLayout&)>
        read_portable_sync_status;
    // The view of one world; the flag asks for the managed-root settings.
    std::function<Result<records::BootstrapDto>(DatabasePool&, std::string_view world_id, bool with_managed_settings)>
        load_world_view;
};

// What the interface is shown after a world was deleted or a change undone.
struct ActiveWorldState {
    std::vector<records::WorldDto> worlds;  // by sort order, then creation
    records::PreferencesDto preferences;
    std::string active_world_id;
    std::optional<records::BootstrapDto> view;                  // absent while the active world is password-protected
    std::optional<records::ManagedSyncConfigDto> managed_sync;  // absent without a managed root
    std::optional<records::WorkspaceSyncStatusDto> workspace;   // absent without an active workspace
};

// A portable pass, the managed materialisation, and a second pass when that changed anything (the
// counters of both passes added, saturating). WorkspaceUnavailable without an active workspace.
Result<records::PortableSyncResultDto> synchronize_workspace(const LocalState& state,
                                                             const WorkspaceSyncServices& services);

// The metadata folders, then a forced checkpoint. WorkspaceUnavailable without an active workspace.
Result<void> checkpoint_portable_workspace(const LocalState& state, const WorkspaceSyncServices& services);

// Takes both locks, synchronises and, while the workspace carries no migration marker, also writes a
// forced checkpoint and then the marker.
Result<records::PortableSyncResultDto> run_v157_workspace_migration(const LocalState& state,
                                                                    const WorkspaceSyncServices& services);

// All of it read in one snapshot (read_in_one_snapshot): a world or box deleted meanwhile by another
// caller is either wholly in the answer or wholly absent from it.
Result<ActiveWorldState> load_active_world_state(const LocalState& state, const WorkspaceSyncServices& services);

// The stored active world when it still exists, else the first by sort order, then creation.
// NotFound when there is no world.
Result<std::string> resolve_active_room_id(DatabasePool& pool);

}  // namespace vantarel::storage
