#include "storage/boxes/world_floor.hpp"

#include "storage/boxes/box_rows.hpp"
#include "storage/containers/container_rows.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/database/validation.hpp"
#include "storage/worlds/world_shell.hpp"

namespace vantarel::storage {
namespace {

Result<rules::RoomSize> read_world_size(Connection& c, std::string_view world_id, bool referenced_by_row) {
    const auto size = VANTAREL_TRY(read_room_size(c, world_id));
    if (size) return *size;
    if (referenced_by_row)
        return Unexpected(CoreError::database(SqlFailure::layer("the world of a stored row was not found")));
    return fail(ErrorKind::NotFound);
}

// The plan's segments as the placement rules read them.
Result<std::vector<rules::PlanSegmentPlacement>> read_segment_placements(Connection& c, std::string_view world_id) {
    auto rows = VANTAREL_TRY(prepare(c, "SELECT orientation, grid_x, grid_z, span FROM plan_segments WHERE room_id = ?"));
    rows.bind(1, world_id);
    std::vector<rules::PlanSegmentPlacement> segments;
    while (VANTAREL_TRY(step(rows))) {
        const rules::SegmentRowColumns row{rows.column_text(0), rows.column_int64(1), rows.column_int64(2),
                                           rows.column_int64(3)};
        segments.push_back(VANTAREL_TRY(rules::segment_placement_from_row(row)));
    }
    return segments;
}

}  // namespace

Result<WorldFloor> load_world_floor(Connection& c, std::string_view world_id, const FloorQuery& query) {
    WorldFloor floor;
    floor.size = VANTAREL_TRY(read_world_size(c, world_id, query.world_referenced_by_row));
    if (query.with_boxes) {
        for (PlacedBox& box : VANTAREL_TRY(list_box_placements(c, world_id, query.except_box_id))) {
            floor.boxes.push_back(box.placement);
            floor.box_ids.push_back(std::move(box.id));
        }
    }
    floor.segments = VANTAREL_TRY(read_segment_placements(c, world_id));
    floor.containers = VANTAREL_TRY(list_world_containers(c, world_id, query.except_container_id));
    return floor;
}

}  // namespace vantarel::storage
