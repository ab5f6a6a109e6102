/*
 * Builds the outer wall of a world as plain segment records: one per cell edge, walked side by
 * side, each with its own id, position and colour. The WorldDto overload only repacks its fields
 * into a BoundaryWorld and hands over to the other one, so both give the same list. The input is
 * held in string views that must stay valid during the call, while the segments returned own their
 * strings. The end of the file holds the codec lines for the world and floor plan records.
 */
#include "records/commands/floor_plan.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace vantarel::records {

std::string boundary_segment_id(std::string_view world_id, BoundaryWallSide side, std::int32_t index) {
    std::string id(world_id);
    id += ":boundary:";
    id += json::wire_name(side);
    id += ':';
    id += std::to_string(index);
    return id;
}

std::vector<PlanSegmentDto> boundary_segments(const BoundaryWorld& world) {
    // A negative size counts as 0. Without this, the cast to std::size_t below would turn -1 into
    // a huge number and the reserve would throw.
    const std::int32_t width = std::max(world.grid_width, 0);
    const std::int32_t depth = std::max(world.grid_depth, 0);
    // The order of this array is the order of the sides in the result.
    const std::array<std::pair<BoundaryWallSide, std::string_view>, 4> sides = {{
        {BoundaryWallSide::North, world.north_color},
        {BoundaryWallSide::South, world.south_color},
        {BoundaryWallSide::West, world.west_color},
        {BoundaryWallSide::East, world.east_color},
    }};
    std::vector<PlanSegmentDto> out;
    // Both sizes are widened before the sum, so it can't overflow 32 bits. A 4 by 3 world gives 2
    // * 4 + 2 * 3 = 14 segments.
    out.reserve(2 * static_cast<std::size_t>(width) + 2 * static_cast<std::size_t>(depth));
    for (const auto& [side, color] : sides) {
        const bool along_x = side == BoundaryWallSide::North || side == BoundaryWallSide::South;
        const std::int32_t count = along_x ? width : depth;
        for (std::int32_t i = 0; i < count; ++i) {
            PlanSegmentDto s;
            s.id = boundary_segment_id(world.world_id, side, i);
            s.room_id = std::string(world.world_id);
            // South and east lie on the far grid line, one past the last cell. In a 4 by 3 world
            // the south wall has grid_z 3 with grid_x 0 to 3, and the east wall has grid_x 4 with
            // grid_z 0 to 2.
            switch (side) {
            case BoundaryWallSide::North:
                s.grid_x = i;
                s.grid_z = 0;
                break;
            case BoundaryWallSide::South:
                s.grid_x = i;
                s.grid_z = depth;
                break;
            case BoundaryWallSide::West:
                s.grid_x = 0;
                s.grid_z = i;
                break;
            case BoundaryWallSide::East:
                s.grid_x = width;
                s.grid_z = i;
                break;
            }
            s.orientation = along_x ? PlanSegmentOrientation::Horizontal : PlanSegmentOrientation::Vertical;
            s.kind = PlanSegmentKind::Wall;
            s.span = 1;
            s.color = s.negative_color = s.positive_color = std::string(color);
            s.boundary_side = side;
            s.revision = 1;
            out.push_back(std::move(s));
        }
    }
    return out;
}

std::vector<PlanSegmentDto> boundary_segments(const WorldDto& world) {
    return boundary_segments(BoundaryWorld{world.id, world.grid_width, world.grid_depth, world.boundary_north_color,
                                           world.boundary_south_color, world.boundary_west_color,
                                           world.boundary_east_color});
}

}  // namespace vantarel::records

namespace vantarel::records {

VANTAREL_JSON_CODEC(WorldDto);
VANTAREL_JSON_CODEC(PlanSegmentDto);
VANTAREL_JSON_CODEC(FloorLineDto);
VANTAREL_JSON_CODEC(PlanLightDto);
VANTAREL_JSON_CODEC(DoorLockDto);
VANTAREL_JSON_CODEC(StorageContainerDto);
VANTAREL_JSON_CODEC(FloorPlanDto);
VANTAREL_JSON_CODEC(ContainerBoxesDto);
VANTAREL_JSON_CODEC(SegmentConversionDto);

}  // namespace vantarel::records
