/*
 * Wires the storage and portable functions into the service table that the active world's load
 * runs on, then turns that load's result into the record sent to the interface.
 */
#include "storage/worlds/world_state_record.hpp"

#include <utility>

#include "portable/workspace_documents.hpp"
#include "portable/workspace_registry.hpp"
#include "storage/managed_sync/managed_sync_config.hpp"
#include "storage/sync_state/sync_status_rows.hpp"
#include "storage/worlds/world_view.hpp"

namespace vantarel::storage {

WorkspaceSyncServices world_state_read_services() {
    WorkspaceSyncServices services;
    services.load_managed_sync_config = &load_managed_sync_config;
    services.read_portable_sync_status = &read_portable_sync_status;
    services.ensure_workspace_metadata_layout = &portable::ensure_workspace_metadata_layout;
    services.read_v157_migration_marker = &portable::read_v157_migration_marker;
    services.write_v157_migration_marker = &portable::write_v157_migration_marker;
    // The flag becomes a reader here, and the omitted fourth argument stays DrawnSegments::Loaded,
    // so the view's floor plan carries its segments.
    services.load_world_view = [](DatabasePool& pool, std::string_view world_id, bool with_managed_settings) {
        // False gives an empty std::function, which load_world_view tests before calling, so
        // view.managed_sync is left unset.
        return load_world_view(pool, world_id,
                               with_managed_settings ? ManagedSyncSettingsReader(&load_managed_sync_config) : nullptr);
    };
    return services;
}

// Takes `loaded` by value, so a caller that moves it in hands over its lists without copying them.
records::WorldStateDto world_state_record(const LocalState& state, ActiveWorldState loaded) {
    records::WorldStateDto out;
    out.rooms = std::move(loaded.worlds);
    out.preferences = std::move(loaded.preferences);
    out.active_room_id = std::move(loaded.active_world_id);
    out.bootstrap = std::move(loaded.view);
    // The one field not from `loaded`: it is copied, as `state` is const, so later records can
    // carry the notice too.
    out.backup_warning = state.startup_notice;
    out.managed_sync = std::move(loaded.managed_sync);
    out.workspace = std::move(loaded.workspace);
    return out;
}

}  // namespace vantarel::storage
