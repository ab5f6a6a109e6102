/*
 * Brings a stored world into a displayable state and then marks it active. bring_into_shape runs
 * the writing steps in a fixed order, load_views reads the result inside one snapshot, and
 * record_active comes last, so an earlier failure leaves the recorded id alone. The struct and
 * JSON forms share these steps and differ only in how the drawn segments leave the database.
 * Without a managed root the local content steps are skipped, but the placement repair still runs.
 */
#include "storage/worlds/world_activation.hpp"
#include "storage/database/sql_result.hpp"

#include <optional>
#include <string>
#include <vector>

#include "json/codec.hpp"
#include "json/describe.hpp"
#include "rules/footprint.hpp"
#include "rules/grid_occupancy.hpp"
#include "storage/boxes/box_rows.hpp"
#include "storage/boxes/folder_entry_registry.hpp"
#include "storage/boxes/source_registration.hpp"
#include "storage/boxes/source_rows.hpp"
#include "storage/boxes/world_floor.hpp"
#include "storage/database/pool_work.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/database/value_columns.hpp"
#include "storage/managed/managed_sources.hpp"
#include "storage/managed_sync/managed_sync_config.hpp"
#include "storage/preferences/preference_columns.hpp"
#include "storage/workspace_session/workspace_items.hpp"
#include "storage/worlds/world_content_folder.hpp"
#include "storage/worlds/world_local_sync.hpp"
#include "storage/worlds/world_view.hpp"

namespace vantarel::storage {
namespace {

// Replays the boxes one by one, and each accepted box becomes an obstacle for those after it. Of
// two boxes that conflict, the earlier in keeping order stays and the later moves. It needs an
// open transaction and leaves commit and rollback to its caller.
Result<void> repair_in_transaction(Connection& c, std::string_view world_id) {
    FloorQuery query;
    // The boxes are read separately below, because their order decides which one keeps a contested
    // cell.
    query.with_boxes = false;
    auto floor = load_world_floor(c, world_id, query);
    // A world that is not found has nothing to repair and counts as success; other errors end the
    // repair.
    if (!floor && floor.error().kind() == ErrorKind::NotFound) return {};
    if (!floor) return Unexpected(std::move(floor).error());
    const rules::RoomSize size = floor->size;
    const auto& segments = floor->segments;
    const auto& containers = floor->containers;

    const std::vector<PlacedBox> boxes = VANTAREL_TRY(list_boxes_in_keeping_order(c, world_id));
    auto occupancy = rules::GridOccupancy::build(segments, containers);
    std::vector<rules::BoxPlacement> accepted;
    // Integer division rounds down, so a 25 by 10 floor starts its search at cell 12, 5.
    const rules::Cell centre{size.width / 2, size.depth / 2};
    const std::int64_t now = now_unix_millis();
    for (const PlacedBox& box : boxes) {
        const rules::BoxPlacement& placement = box.placement;
        if (occupancy.try_place(placement, size, accepted, segments, containers)) {
            accepted.push_back(placement);
            continue;
        }
        auto moved = rules::find_free_grid_position(size, accepted, segments, containers,
                                                    placement.rotation_quarter_turns, placement.size, centre);
        // Boxes moved earlier in this loop have already been written, so the caller has to roll
        // back on this return.
        if (!moved) return Unexpected(CoreError(ErrorKind::RoomFull));
        VANTAREL_TRY(set_box_floor_cell(c, box.id, moved->grid_x, moved->grid_z, now));
        // The new cell has to enter both the occupancy and the accepted list, or the next box
        // would be tested against a floor on which this one is missing.
        VANTAREL_TRY(occupancy.try_place(*moved, size, accepted, segments, containers));
        accepted.push_back(*moved);
    }
    return {};
}

}  // namespace

Result<void> repair_box_placements(DatabasePool& pool, std::string_view world_id) {
    // Two result layers are in use: the outer one carries a failure to begin, the inner one the
    // outcome of the repair, such as RoomFull.
    auto outcome = pool.run([id = std::string(world_id)](Connection& c) -> SqlResult<Result<void>> {
        if (auto begun = c.execute("BEGIN"); !begun) return Unexpected(std::move(begun).error());
        Result<void> done = repair_in_transaction(c, id);
        // A failed COMMIT replaces the success in done, so the rollback below covers that case as
        // well.
        if (done) {
            if (auto committed = c.execute("COMMIT"); !committed)
                done = Unexpected(CoreError::database(std::move(committed).error()));
        }
        // Some database errors end the transaction by themselves, hence the check before ROLLBACK.
        // Its own result is dropped so that the caller receives the first error.
        if (!done && c.in_transaction()) (void)c.execute("ROLLBACK");
        return done;
    });
    if (!outcome) return Unexpected(CoreError::database(std::move(outcome).error()));
    return std::move(*outcome);
}

// The root's source is looked up by the hash of its location, not by its display name. A missing
// source is registered with the managed flag already set, while an existing one has its name,
// status and times refreshed.
Result<void> ensure_managed_root_source(const LocalState& state, std::string_view world_id) {
    if (!state.managed_root) return {};
    DatabasePool& pool = *state.database;
    const SourceLocator locator = VANTAREL_TRY(resolve_source_locator(*state.managed_root, false));
    const std::optional<std::string> existing = VANTAREL_TRY(
        run_on_pool(pool, [&](Connection& c) { return find_source_id_at_locator(c, locator.locator_hash); }));

    if (!existing) {
        SourceRegistration registration;
        registration.path = *state.managed_root;
        registration.world_id = std::string(world_id);
        registration.kind = records::SourceKind::Directory;
        registration.managed = true;
        VANTAREL_TRY(register_folder_source(state.managed_root, pool, registration));
        return {};
    }
    // Taken before a connection is requested, so it can be slightly earlier than updated_at.
    const std::int64_t seen = now_unix_millis();
    return run_on_pool(pool, [&](Connection& c) -> Result<void> {
        SourceRowChange change;
        change.id = *existing;
        change.managed = true;
        change.display_name = "Vantarel";
        change.status = "available";
        change.last_seen_at = seen;
        change.updated_at = now_unix_millis();
        change.raise_revision = true;
        VANTAREL_TRY(change_source_row(c, change));
        return {};
    });
}

namespace {

// The steps before the views are loaded.
Result<void> bring_into_shape(const LocalState& state, std::string_view world_id) {
    DatabasePool& pool = *state.database;
    // Comes before the folder and sync steps, so a world refused here has none of them started.
    VANTAREL_TRY(count_room_elements(pool, world_id));

    if (state.managed_root) {
        VANTAREL_TRY(ensure_world_local_folder(state.managed_root, pool, world_id));
        VANTAREL_TRY(materialize_managed_sources(state, world_id));
        LocalContentChanges changes;
        VANTAREL_TRY(sync_world_local_content(state, world_id, changes));
        // Entry ids of earlier folder views may name removed items; none of them may resolve any more.
        if (!changes.removed_box_ids.empty() || !changes.removed_poster_ids.empty()) clear_folder_entry_registry(state);
    }

    // Runs after the local sync, so it checks the boxes the sync has left. The root's source
    // follows, so that a box registered for it joins a floor that is already settled.
    VANTAREL_TRY(repair_box_placements(pool, world_id));
    if (state.managed_root) VANTAREL_TRY(ensure_managed_root_source(state, world_id));
    return {};
}

// Makes two separate loads, the world view and the workspace session. Callers wrap it in
// read_in_one_snapshot so that both describe the same state.
Result<ActivatedWorld> load_views(const LocalState& state, std::string_view world_id, DrawnSegments drawn) {
    ActivatedWorld activated;
    activated.bootstrap = VANTAREL_TRY(
        load_world_view(*state.database, world_id,
                        state.managed_root ? ManagedSyncSettingsReader(load_managed_sync_config) : nullptr, drawn));
    activated.workspace_session = VANTAREL_TRY(load_workspace_session_view(state, world_id));
    return activated;
}

Result<void> record_active(DatabasePool& pool, std::string_view world_id) {
    return run_on_pool(
        pool, [world_id, now = now_unix_millis()](Connection& c) { return write_active_world_id(c, world_id, now); });
}

}  // namespace

Result<ActivatedWorld> activate_world(const LocalState& state, std::string_view world_id) {
    VANTAREL_TRY(bring_into_shape(state, world_id));
    ActivatedWorld activated = VANTAREL_TRY(
        read_in_one_snapshot(*state.database, [&] { return load_views(state, world_id, DrawnSegments::Loaded); }));
    VANTAREL_TRY(record_active(*state.database, world_id));
    return activated;
}

Result<std::string> activate_world_as_json(const LocalState& state, std::string_view world_id) {
    VANTAREL_TRY(bring_into_shape(state, world_id));
    // The views and the segments written from their rows come from one state of the database.
    std::string answer = VANTAREL_TRY(read_in_one_snapshot(*state.database, [&]() -> Result<std::string> {
        // The drawn segments are left out of this record; the writer below receives the floor plan
        // and the serialising callback and adds them from their rows.
        ActivatedWorld activated = VANTAREL_TRY(load_views(state, world_id, DrawnSegments::LeftForTheWriter));
        return write_with_drawn_segments(*state.database, world_id, activated.bootstrap.floor_plan,
                                         [&] { return json::to_compact(activated); });
    }));
    VANTAREL_TRY(record_active(*state.database, world_id));
    return answer;
}

}  // namespace vantarel::storage
