/*
 * Measures how open the floor is around a point, by distances to walls and boxes and by rays cast
 * across the grid, and picks arrival spots and facings from that. The rays go through
 * corridor_run, which takes the shortest of three parallel ones; open_view caps it at kOpenView,
 * while arrival_at lets it cross the whole world to compare directions. No state is kept. Points
 * are grid coordinates, so a pose measured from the world's middle must be converted first.
 */
#include "records/defaults/template_arrival.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <tuple>

namespace vantarel::records {
namespace {

// The walker's half width: the view is taken along its middle and both its sides.
constexpr double kBodyHalfWidth = 0.3;
constexpr double kDirections = 16;
constexpr double kEpsilon = 1e-9;

// `beyond` is how far the point lies past either end of the section, 0 when it is beside it. For a
// horizontal section from x 4 with span 2 on line z 3, the point (7, 5) is 1 past the end and 2
// across, so about 2.24 away.
double segment_distance(const TemplateSegment& s, FloorPoint p) {
    const bool horizontal = s.orientation == PlanSegmentOrientation::Horizontal;
    const double along = horizontal ? p.x : p.z;
    const double across = horizontal ? p.z - s.grid_z : p.x - s.grid_x;
    const double start = horizontal ? s.grid_x : s.grid_z;
    const double beyond = std::max({start - along, along - (start + s.span), 0.0});
    return std::hypot(beyond, across);
}

// The first distance along the ray from `o` in direction `d` (a unit vector) at which it meets a wall,
// a box or the boundary; `limit` when nothing comes nearer.
double ray_distance(const DefaultWorldDefinition& world, const std::vector<FloorRect>& boxes, FloorPoint o,
                    FloorPoint d, double limit) {
    double nearest = limit;
    const auto meet = [&](double t) {
        // Hits at or behind the origin do not count, which drops the sections the ray moves away
        // from.
        if (t > kEpsilon) nearest = std::min(nearest, t);
    };
    if (d.x > kEpsilon) meet((world.grid_width - o.x) / d.x);
    if (d.x < -kEpsilon) meet(-o.x / d.x);
    if (d.z > kEpsilon) meet((world.grid_depth - o.z) / d.z);
    if (d.z < -kEpsilon) meet(-o.z / d.z);
    for (const TemplateSegment& s : world.segments) {
        const bool horizontal = s.orientation == PlanSegmentOrientation::Horizontal;
        const double toward = horizontal ? d.z : d.x;
        if (std::abs(toward) < kEpsilon) continue;
        const double t = ((horizontal ? s.grid_z : s.grid_x) - (horizontal ? o.z : o.x)) / toward;
        const double at = horizontal ? o.x + t * d.x : o.z + t * d.z;
        const double start = horizontal ? s.grid_x : s.grid_z;
        if (at >= start && at <= start + s.span) meet(t);
    }
    for (const FloorRect& r : boxes) {
        // The slabs of the rectangle along each axis; the ray is inside both between enter and leave.
        double enter = 0, leave = limit;
        for (const auto [from, step, low, high] :
             {std::array{o.x, d.x, r.min_x, r.max_x}, std::array{o.z, d.z, r.min_z, r.max_z}}) {
            // A ray parallel to this slab is inside it for its whole length or never. Setting
            // `leave` to -1 marks a miss, because `enter` does not fall below 0.
            if (std::abs(step) < kEpsilon) {
                if (from < low || from > high) leave = -1;
                continue;
            }
            const double a = (low - from) / step, b = (high - from) / step;
            enter = std::max(enter, std::min(a, b));
            leave = std::min(leave, std::max(a, b));
        }
        // A ray from x 1 along +x enters a box from 3 to 5 at 2 and leaves at 4, so it runs 2.
        // Since `enter` begins at 0, a ray that starts inside a box runs 0.
        if (leave >= enter) nearest = std::min(nearest, enter);
    }
    return nearest;
}

}  // namespace

double wall_clearance(const DefaultWorldDefinition& world, FloorPoint p) {
    // Turns negative for a point outside the world, so such a point fails any clearance test.
    double clearance = std::min({p.x, world.grid_width - p.x, p.z, world.grid_depth - p.z});
    for (const TemplateSegment& s : world.segments) clearance = std::min(clearance, segment_distance(s, p));
    return clearance;
}

double rect_distance(const FloorRect& rect, FloorPoint p) {
    const double dx = std::max({rect.min_x - p.x, p.x - rect.max_x, 0.0});
    const double dz = std::max({rect.min_z - p.z, p.z - rect.max_z, 0.0});
    return std::hypot(dx, dz);
}

namespace {

// How far the body-wide corridor from `p` towards `yaw` runs, up to `limit`.
double corridor_run(const DefaultWorldDefinition& world, const std::vector<FloorRect>& boxes, FloorPoint p, double yaw,
                    double limit) {
    // Yaw 0 gives (0, -1) and a quarter turn left (-1, 0). `side` is at right angles to `ahead`,
    // so the offsets below shift the ray sideways.
    const FloorPoint ahead{-std::sin(yaw), -std::cos(yaw)};
    const FloorPoint side{-ahead.z, ahead.x};
    double view = limit;
    for (const double offset : {0.0, -kBodyHalfWidth, kBodyHalfWidth}) {
        const FloorPoint from{p.x + side.x * offset, p.z + side.z * offset};
        view = std::min(view, ray_distance(world, boxes, from, ahead, limit));
    }
    return view;
}

// The spot at `p` when it qualifies as an arrival.
std::optional<ArrivalSpot> arrival_at(const DefaultWorldDefinition& world, const std::vector<FloorRect>& boxes,
                                      FloorPoint p) {
    if (wall_clearance(world, p) < kArrivalClearance - kEpsilon) return std::nullopt;
    for (const FloorRect& r : boxes)
        if (rect_distance(r, p) < kArrivalClearance - kEpsilon) return std::nullopt;
    // Longer than any straight line inside the grid, so the cap does not hide which direction runs
    // furthest.
    const double limit = world.grid_width + world.grid_depth;
    const double quarter = std::numbers::pi / 2;
    ArrivalSpot spot{p, 0};
    double longest = -1;
    for (const double yaw : {0.0, quarter, -quarter, 2 * quarter}) {
        const double run = corridor_run(world, boxes, p, yaw, limit);
        // A later yaw must be longer by more than rounding, so among equal runs the order of the
        // list decides.
        if (run > longest + kEpsilon) {
            longest = run;
            spot.yaw = yaw;
        }
    }
    if (longest < kOpenView - kEpsilon) return std::nullopt;
    return spot;
}

}  // namespace

double open_view(const DefaultWorldDefinition& world, const std::vector<FloorRect>& boxes, FloorPoint p, double yaw) {
    return corridor_run(world, boxes, p, yaw, kOpenView);
}

std::optional<ArrivalSpot> open_floor_arrival(const DefaultWorldDefinition& world, const std::vector<FloorRect>& boxes,
                                              FloorPoint wanted) {
    if (auto spot = arrival_at(world, boxes, wanted)) return spot;
    std::vector<FloorPoint> lattice;
    // With width 10, i goes from 2 to 18 and x from 1.0 to 9.0. Points nearer to the boundary
    // would fail the clearance anyway.
    for (std::int32_t i = 2; i <= 2 * world.grid_width - 2; ++i)
        for (std::int32_t j = 2; j <= 2 * world.grid_depth - 2; ++j) lattice.push_back({i / 2.0, j / 2.0});
    const auto farness = [&](const FloorPoint& p) { return std::hypot(p.x - wanted.x, p.z - wanted.z); };
    std::sort(lattice.begin(), lattice.end(), [&](const FloorPoint& a, const FloorPoint& b) {
        // z and then x break ties between equally far points, so the same input gives the same
        // spot.
        return std::tuple(farness(a), a.z, a.x) < std::tuple(farness(b), b.z, b.x);
    });
    for (const FloorPoint& p : lattice)
        if (auto spot = arrival_at(world, boxes, p)) return spot;
    return std::nullopt;
}

double open_floor_yaw(const DefaultWorldDefinition& world, const std::vector<FloorRect>& boxes, FloorPoint p,
                      double yaw) {
    const double step = 2 * std::numbers::pi / kDirections;
    double best_yaw = yaw;
    double best_view = open_view(world, boxes, p, yaw);
    // Nearest turns first, left before right, so that of equal views the smaller turn wins.
    for (int turn = 1; turn <= kDirections / 2 && best_view < kOpenView; ++turn) {
        for (const int sign : {1, -1}) {
            if (sign < 0 && turn == kDirections / 2) continue;  // the half turn is one direction
            // Wraps the candidate into -pi to pi. The given yaw comes back unwrapped when no
            // candidate beats it.
            const double candidate = std::remainder(yaw + sign * turn * step, 2 * std::numbers::pi);
            const double view = open_view(world, boxes, p, candidate);
            if (view > best_view + kEpsilon) {
                best_view = view;
                best_yaw = candidate;
            }
        }
    }
    return best_yaw;
}

}  // namespace vantarel::records
