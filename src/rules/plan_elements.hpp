#pragma once
// Where the point elements of a floor plan may stand: ceiling lights on one grid point, floor lines
// between two. Grid points are the corners of the one-metre cells, so a world of width W and depth D
// has points x 0..W and z 0..D, both ends included. Pure functions.

#include <cstdint>

#include "error/result.hpp"
#include "rules/footprint.hpp"

namespace vantarel::rules {

struct GridPoint {
    std::int32_t x = 0;
    std::int32_t z = 0;
    friend bool operator==(const GridPoint&, const GridPoint&) = default;
};

// A world holds at most this many ceiling lights.
inline constexpr std::int64_t kMaxCeilingLights = 14;

// x within 0..width and z within 0..depth.
bool grid_point_in_room(GridPoint point, RoomSize room);

// InvalidPosition when the point lies outside the room's grid points.
Result<void> check_light_point(GridPoint point, RoomSize room);

// LightLimitReached once the world already holds the most lights it may.
Result<void> check_light_count(std::int64_t lights_in_room);

// InvalidPosition when an end lies outside the grid or both ends are the same point. Any direction and
// length inside the grid is a line.
Result<void> check_floor_line(GridPoint start, GridPoint end, RoomSize room);

}  // namespace vantarel::rules
