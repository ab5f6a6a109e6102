#include "commands/content/startup/world_reads.hpp"

#include "storage/sync_status_reads.hpp"
#include "storage/world_view.hpp"

namespace vantarel::commands::startup {

Result<std::string> active_world_id(const storage::LocalState& state) {
    auto id = storage::resolve_active_room_id(*state.database);
    if (!id && id.error().kind() == ErrorKind::NotFound) return Unexpected(CoreError(ErrorKind::CorruptData));
    return id;
}

storage::WorkspaceSyncServices world_state_services() {
    storage::WorkspaceSyncServices services;
    services.load_managed_sync_config = &storage::load_managed_sync_config;
    services.read_portable_sync_status = &storage::read_portable_sync_status;
    services.load_world_view = [](storage::DatabasePool& pool, std::string_view world_id, bool with_managed_settings) {
        return storage::load_world_view(pool, world_id,
                                        with_managed_settings
                                            ? storage::ManagedSyncSettingsReader(&storage::load_managed_sync_config)
                                            : nullptr);
    };
    return services;
}

std::int64_t elapsed_millis(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace vantarel::commands::startup
