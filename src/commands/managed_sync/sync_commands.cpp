#include "commands/managed_sync/sync_commands.hpp"

#include <cstdint>
#include <optional>
#include <string>

#include "dispatch/command_answers.hpp"
#include "storage/managed_sync/managed_sync_calls.hpp"
#include "storage/managed_sync/managed_sync_settings.hpp"

namespace vantarel::commands {

Outcome synchronize_managed_root(CommandCall& call) {
    const bool force = VANTAREL_TRY(call.argument<bool>("forceRescan"));
    return dispatch::answer(storage::scan_managed_root(*call.local_access->state, force));
}

Outcome set_managed_sync_config(CommandCall& call) {
    auto home = VANTAREL_TRY(call.argument<std::string>("homeRoomId"));
    auto x = VANTAREL_TRY(call.argument<std::int32_t>("landingGridX"));
    auto z = VANTAREL_TRY(call.argument<std::int32_t>("landingGridZ"));
    auto revision = VANTAREL_TRY(call.argument<std::int64_t>("revision"));
    return dispatch::answer(
        storage::update_managed_sync_config(*call.local_access->state->database, home, x, z, revision));
}

Outcome acknowledge_managed_new_items(CommandCall& call) {
    auto box_id = VANTAREL_TRY(call.argument<std::string>("boxId"));
    auto count = VANTAREL_TRY(call.argument<std::uint64_t>("acknowledgedCount"));
    return dispatch::answer(storage::acknowledge_managed_new_items(*call.local_access->state->database, box_id, count));
}

}  // namespace vantarel::commands
