#include "rules/plan_elements.hpp"

namespace vantarel::rules {

bool grid_point_in_room(GridPoint point, RoomSize room) {
    return point.x >= 0 && point.x <= room.width && point.z >= 0 && point.z <= room.depth;
}

Result<void> check_light_point(GridPoint point, RoomSize room) {
    if (!grid_point_in_room(point, room)) return fail(ErrorKind::InvalidPosition);
    return {};
}

Result<void> check_light_count(std::int64_t lights_in_room) {
    if (lights_in_room >= kMaxCeilingLights) return fail(ErrorKind::LightLimitReached);
    return {};
}

Result<void> check_floor_line(GridPoint start, GridPoint end, RoomSize room) {
    if (!grid_point_in_room(start, room) || !grid_point_in_room(end, room)) return fail(ErrorKind::InvalidPosition);
    // A line of no length has nothing to paint; it is refused like a point off the grid.
    if (start == end) return fail(ErrorKind::InvalidPosition);
    return {};
}

}  // namespace vantarel::rules
