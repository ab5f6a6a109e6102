/*
 * Undoes the storing of a new world in one immediate transaction: its contents go first, then the
 * managed-sync home and the active world id are put back. The two source helpers work as a pair
 * around a command: folder_source_ids takes the snapshot before it, and folder_sources_added_since
 * compares the current list with that snapshot afterwards.
 */
#include "storage/worlds/worlds.hpp"

#include <iterator>
#include <string_view>
#include <utility>

#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/preferences/preferences.hpp"
#include "storage/worlds/world_contents_removal.hpp"

namespace vantarel::storage {
namespace {

Result<void> discard_in_transaction(Connection& c, const NewWorldDiscard& d) {
    VANTAREL_TRY(remove_world_contents(
        c, WorldContentsRemoval{d.world_id, std::nullopt, d.registered_source_ids, IdentityAliases::Remove}));

    const std::int64_t now = now_unix_millis();
    // Without a previous configuration the managed-sync home is left untouched, not cleared.
    if (d.previous_managed_sync) {
        const auto& previous = *d.previous_managed_sync;
        VANTAREL_TRY(
            set_managed_home_world(c, previous.home_room_id, previous.landing_grid_x, previous.landing_grid_z, now));
    }

    return write_active_world_id(c, d.previous_active_world_id, now);
}

}  // namespace

Result<void> discard_new_world(DatabasePool& pool, const NewWorldDiscard& discard) {
    return run_in_immediate_transaction(pool, [&discard](Connection& c) { return discard_in_transaction(c, discard); });
}

Result<std::set<std::string>> folder_source_ids(DatabasePool& pool) {
    std::vector<std::string> ids = VANTAREL_TRY(run_on_pool(pool, [](Connection& c) { return list_source_ids(c); }));
    return std::set<std::string>(std::make_move_iterator(ids.begin()), std::make_move_iterator(ids.end()));
}

Result<std::vector<std::string>> folder_sources_added_since(DatabasePool& pool, const std::set<std::string>& before) {
    std::vector<std::string> added;
    // Walks the list in the order list_source_ids gives, so `added` keeps that order; the set
    // serves only for lookup.
    for (std::string& id : VANTAREL_TRY(run_on_pool(pool, [](Connection& c) { return list_source_ids(c); })))
        if (!before.contains(id)) added.push_back(std::move(id));
    return added;
}

}  // namespace vantarel::storage
