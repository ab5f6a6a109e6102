/*
 * Records the state before a new world is written and later turns that record into a discard
 * request. The two calls form a pair: the baseline returned by the first must reach the second
 * unchanged.
 */
#include "commands/worlds/switching/new_world_take_back.hpp"

#include <utility>

#include "storage/preferences/preferences.hpp"
#include "storage/worlds/worlds.hpp"

namespace vantarel::commands::worlds {

Result<NewWorldBaseline> note_new_world_baseline(storage::DatabasePool& pool) {
    NewWorldBaseline baseline;
    baseline.active_world_id = VANTAREL_TRY(storage::resolve_active_room_id(pool));
    baseline.source_ids = VANTAREL_TRY(storage::folder_source_ids(pool));
    return baseline;
}

Result<void> take_back_new_world(storage::DatabasePool& pool, std::string_view world_id,
                                 const NewWorldBaseline& baseline) {
    storage::NewWorldDiscard discard;
    discard.world_id = std::string(world_id);
    discard.previous_active_world_id = baseline.active_world_id;
    // Runs before the discard, so if this read fails the function returns with nothing removed.
    discard.registered_source_ids = VANTAREL_TRY(storage::folder_sources_added_since(pool, baseline.source_ids));
    return storage::discard_new_world(pool, discard);
}

}  // namespace vantarel::commands::worlds
