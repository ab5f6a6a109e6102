/*
 * Small reads for start-up: two fetch world ids through the storage layer, and one measures how
 * long a read took.
 */
#include "commands/content/startup/world_reads.hpp"

#include "storage/database/database.hpp"
#include "storage/preferences/preferences.hpp"

namespace vantarel::commands::startup {

Result<std::string> active_world_id(const storage::LocalState& state) {
    auto id = storage::resolve_active_room_id(*state.database);
    // Only NotFound is reworded as damage; other storage errors reach the caller unchanged.
    if (!id && id.error().kind() == ErrorKind::NotFound) return Unexpected(CoreError(ErrorKind::CorruptData));
    return id;
}

Result<std::string> opened_world_id(const storage::LocalState& state) {
    auto id = VANTAREL_TRY(storage::run_on_pool(*state.database, storage::read_opened_world_id));
    return id.value_or(std::string());
}

std::int64_t elapsed_millis(std::chrono::steady_clock::time_point start) {
    // The cast truncates, so 1.9 ms counts as 1.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace vantarel::commands::startup
