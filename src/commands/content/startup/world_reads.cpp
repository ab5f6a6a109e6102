#include "commands/content/startup/world_reads.hpp"

#include "storage/sync_state/workspace_sync.hpp"

namespace vantarel::commands::startup {

Result<std::string> active_world_id(const storage::LocalState& state) {
    auto id = storage::resolve_active_room_id(*state.database);
    if (!id && id.error().kind() == ErrorKind::NotFound) return Unexpected(CoreError(ErrorKind::CorruptData));
    return id;
}

std::int64_t elapsed_millis(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace vantarel::commands::startup
