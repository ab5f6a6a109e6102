/*
 * Forwards each call to the scan or to storage and wraps the result as the command's answer. The
 * scan receives the whole local state, the other two only its database.
 */
#include "commands/managed_sync/sync_commands.hpp"

#include <cstdint>
#include <optional>
#include <string>

#include "dispatch/command_answers.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "use_cases/managed_sync_calls.hpp"

namespace vantarel::commands {

Outcome synchronize_managed_root(CommandCall& call, bool force) {
    // The call must carry local access, as it is dereferenced here without a test.
    return dispatch::answer(use_cases::scan_managed_root(*call.local_access->state, force));
}

Outcome set_managed_sync_config(CommandCall& call, std::string home, std::int32_t x, std::int32_t z,
                                std::int64_t revision) {
    return dispatch::answer(
        storage::update_managed_sync_config(*call.local_access->state->database, home, x, z, revision));
}

Outcome acknowledge_managed_new_items(CommandCall& call, std::string box_id, std::uint64_t count) {
    return dispatch::answer(storage::acknowledge_managed_new_items(*call.local_access->state->database, box_id, count));
}

}  // namespace vantarel::commands
