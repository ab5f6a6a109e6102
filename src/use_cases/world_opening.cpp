#include "use_cases/world_opening.hpp"

#include "json/codec.hpp"
#include "json/describe.hpp"
#include "storage/boxes/box_placement_repair.hpp"
#include "storage/database/pool_work.hpp"
#include "storage/database/value_columns.hpp"
#include "storage/managed/managed_root_source.hpp"
#include "storage/managed/managed_sources.hpp"
#include "storage/managed/world_local_sync.hpp"
#include "storage/managed_sync/managed_sync_config.hpp"
#include "storage/preferences/preference_columns.hpp"
#include "storage/state/folder_entry_registry.hpp"
#include "storage/workspace_session/workspace_items.hpp"
#include "storage/world_rows/world_content_folder.hpp"
#include "storage/worlds/world_view.hpp"

namespace vantarel::use_cases {
namespace {

using storage::LocalState;

// The steps before the views are loaded.
Result<void> bring_into_shape(const LocalState& state, std::string_view world_id) {
    storage::DatabasePool& pool = *state.database;
    VANTAREL_TRY(storage::count_room_elements(pool, world_id));

    if (state.managed_root) {
        VANTAREL_TRY(storage::ensure_world_local_folder(state.managed_root, pool, world_id));
        VANTAREL_TRY(storage::materialize_managed_sources(state, world_id));
        storage::LocalContentChanges changes;
        VANTAREL_TRY(storage::sync_world_local_content(state, world_id, changes));
        // Entry ids of earlier folder views may name removed items; none of them may resolve any more.
        if (!changes.removed_box_ids.empty() || !changes.removed_poster_ids.empty())
            storage::clear_folder_entry_registry(state);
    }

    VANTAREL_TRY(storage::repair_box_placements(pool, world_id));
    if (state.managed_root) VANTAREL_TRY(storage::ensure_managed_root_source(state, world_id));
    return {};
}

Result<ActivatedWorld> load_views(const LocalState& state, std::string_view world_id, storage::DrawnSegments drawn) {
    ActivatedWorld activated;
    activated.bootstrap = VANTAREL_TRY(storage::load_world_view(
        *state.database, world_id,
        state.managed_root ? storage::ManagedSyncSettingsReader(storage::load_managed_sync_config) : nullptr, drawn));
    activated.workspace_session = VANTAREL_TRY(storage::load_workspace_session_view(state, world_id));
    return activated;
}

Result<void> record_active(storage::DatabasePool& pool, std::string_view world_id) {
    return storage::run_on_pool(pool, [world_id, now = storage::now_unix_millis()](storage::Connection& c) {
        return storage::write_active_world_id(c, world_id, now);
    });
}

}  // namespace

Result<ActivatedWorld> activate_world(const LocalState& state, std::string_view world_id) {
    VANTAREL_TRY(bring_into_shape(state, world_id));
    ActivatedWorld activated = VANTAREL_TRY(storage::read_in_one_snapshot(
        *state.database, [&] { return load_views(state, world_id, storage::DrawnSegments::Loaded); }));
    VANTAREL_TRY(record_active(*state.database, world_id));
    return activated;
}

Result<std::string> activate_world_as_json(const LocalState& state, std::string_view world_id) {
    VANTAREL_TRY(bring_into_shape(state, world_id));
    // The views and the segments written from their rows come from one state of the database.
    std::string answer = VANTAREL_TRY(storage::read_in_one_snapshot(*state.database, [&]() -> Result<std::string> {
        ActivatedWorld activated = VANTAREL_TRY(load_views(state, world_id, storage::DrawnSegments::LeftForTheWriter));
        return storage::write_with_drawn_segments(*state.database, world_id, activated.bootstrap.floor_plan,
                                                  [&] { return json::to_compact(activated); });
    }));
    VANTAREL_TRY(record_active(*state.database, world_id));
    return answer;
}

}  // namespace vantarel::use_cases
