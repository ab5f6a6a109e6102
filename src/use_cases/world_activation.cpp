/*
 * Runs the storage steps of an opening in a fixed order and keeps the write of the active world
 * apart, for the caller to make later. The first failing step returns its error and the steps
 * after it do not run. Without a managed root, only the size check and the placement repair
 * remain.
 */
#include "use_cases/world_activation.hpp"

#include "storage/boxes/box_placement_repair.hpp"
#include "storage/database/pool_work.hpp"
#include "storage/database/value_columns.hpp"
#include "storage/managed/managed_root_source.hpp"
#include "storage/managed/managed_sources.hpp"
#include "storage/managed/world_local_sync.hpp"
#include "storage/preferences/preference_columns.hpp"
#include "storage/state/local_state.hpp"
#include "storage/world_rows/world_content_folder.hpp"
#include "storage/worlds/world_view.hpp"

namespace vantarel::use_cases {

Result<void> reconcile_world_storage(const storage::LocalState& state, std::string_view world_id) {
    storage::DatabasePool& pool = *state.database;
    // A world too large to show is refused before anything of it is changed.
    VANTAREL_TRY(storage::count_room_elements(pool, world_id));

    if (state.managed_root) {
        VANTAREL_TRY(storage::ensure_world_local_folder(state.managed_root, pool, world_id));
        VANTAREL_TRY(storage::materialize_managed_sources(state, world_id));
        // Filled by the sync and read here for removals alone: a pass that only adds content
        // leaves the registry as it is.
        storage::LocalContentChanges changes;
        VANTAREL_TRY(storage::sync_world_local_content(state, world_id, changes));
        // Entry ids of earlier folder views may name removed items; none of them may resolve any more.
        if (!changes.removed_box_ids.empty() || !changes.removed_poster_ids.empty())
            storage::clear_folder_entry_registry(state);
    }

    // Comes after the folder steps, so that it works on the rows as they left them.
    VANTAREL_TRY(storage::repair_box_placements(pool, world_id));
    if (state.managed_root) VANTAREL_TRY(storage::ensure_managed_root_source(state, world_id));
    return {};
}

Result<void> record_active_world(storage::DatabasePool& pool, std::string_view world_id) {
    // The time is taken when the closure is built, before the pool runs it.
    return storage::run_on_pool(pool, [world_id, now = storage::now_unix_millis()](storage::Connection& c) {
        return storage::write_active_world_id(c, world_id, now);
    });
}

}  // namespace vantarel::use_cases
