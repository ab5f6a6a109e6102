#pragma once
// Where a created world is entered: the floor geometry that keeps the arrival pose clear of walls and
// boxes and turns it towards open floor. Points are in grid coordinates (0..width, 0..depth); walls are
// their plan lines, boxes the rectangles of their cells.

#include <optional>
#include <vector>

#include "records/defaults/template_records.hpp"

namespace vantarel::records {

// How far the arrival stands from every wall, the world's boundary and every box.
inline constexpr double kArrivalClearance = 1.0;
// A view that runs this far over open floor is open enough: the template's own yaw is kept then.
inline constexpr double kOpenView = 3.0;

struct FloorPoint {
    double x, z;
};

struct FloorRect {
    double min_x, min_z, max_x, max_z;
};

// The distance from `p` to the nearest wall section of `world` or to its boundary.
double wall_clearance(const DefaultWorldDefinition& world, FloorPoint p);

// The distance from `p` to the rectangle (0 inside it).
double rect_distance(const FloorRect& rect, FloorPoint p);

// How far a body-wide corridor from `p` towards `yaw` (0 faces -z, a quarter turn left faces -x) runs
// before a wall, a box or the boundary, up to kOpenView.
double open_view(const DefaultWorldDefinition& world, const std::vector<FloorRect>& boxes, FloorPoint p, double yaw);

// Of sixteen directions beginning at `yaw`, the one whose view runs longest over open floor; `yaw` itself
// while its view reaches kOpenView, and of equal views the one nearest to `yaw`.
double open_floor_yaw(const DefaultWorldDefinition& world, const std::vector<FloorRect>& boxes, FloorPoint p,
                      double yaw);

// Where a created world is entered once everything its opening places stands, and where it faces.
struct ArrivalSpot {
    FloorPoint at;
    double yaw = 0;
};

// `wanted` when it stands kArrivalClearance from every wall, the boundary and every box and one of its
// four quarter turns looks over at least kOpenView of open floor; else the nearest such point of a
// half-metre lattice. The spot faces, of the four quarter turns, the one whose view runs free furthest
// (of equal views: yaw 0, then a quarter turn left, right, the half turn). None when no point qualifies.
std::optional<ArrivalSpot> open_floor_arrival(const DefaultWorldDefinition& world, const std::vector<FloorRect>& boxes,
                                              FloorPoint wanted);

}  // namespace vantarel::records
