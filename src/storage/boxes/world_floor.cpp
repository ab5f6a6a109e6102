/*
 * Gathers one world's size, boxes, plan segments and containers into a single value for the
 * placement rules. The size is read first, so a missing world ends the load before the lists are
 * queried.
 */
#include "storage/boxes/boxes.hpp"

#include "storage/containers/container_rows.hpp"
#include "storage/database/database.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "storage/world_rows/world_rows.hpp"

namespace vantarel::storage {
namespace {

// The same empty answer becomes a database failure or NotFound, depending on who named the world.
Result<rules::RoomSize> read_world_size(Connection& c, std::string_view world_id, bool referenced_by_row) {
    const auto size = VANTAREL_TRY(read_room_size(c, world_id));
    if (size) return *size;
    if (referenced_by_row)
        return Unexpected(CoreError::database(SqlFailure::layer("the world of a stored row was not found")));
    return fail(ErrorKind::NotFound);
}

}  // namespace

Result<WorldFloor> load_world_floor(Connection& c, std::string_view world_id, const FloorQuery& query) {
    WorldFloor floor;
    floor.size = VANTAREL_TRY(read_world_size(c, world_id, query.world_referenced_by_row));
    if (query.with_boxes) {
        for (PlacedBox& box : VANTAREL_TRY(list_box_placements(c, world_id, query.except_box_id, query.near))) {
            // Both lists grow in the same pass, which keeps box_ids[i] the id of boxes[i].
            floor.boxes.push_back(box.placement);
            floor.box_ids.push_back(std::move(box.id));
        }
    }
    if (query.with_segments) floor.segments = VANTAREL_TRY(read_world_placements(c, world_id, query.near));
    // This read has no switch and takes no `near`, so containers are loaded even when boxes and
    // segments are left out.
    floor.containers = VANTAREL_TRY(list_world_containers(c, world_id, query.except_container_id));
    return floor;
}

}  // namespace vantarel::storage
