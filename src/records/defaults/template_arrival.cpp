#include "records/defaults/template_arrival.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vantarel::records {
namespace {

// The walker's half width: the view is taken along its middle and both its sides.
constexpr double kBodyHalfWidth = 0.3;
constexpr double kDirections = 16;
constexpr double kEpsilon = 1e-9;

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
            if (std::abs(step) < kEpsilon) {
                if (from < low || from > high) leave = -1;
                continue;
            }
            const double a = (low - from) / step, b = (high - from) / step;
            enter = std::max(enter, std::min(a, b));
            leave = std::min(leave, std::max(a, b));
        }
        if (leave >= enter) nearest = std::min(nearest, enter);
    }
    return nearest;
}

}  // namespace

double wall_clearance(const DefaultWorldDefinition& world, FloorPoint p) {
    double clearance = std::min({p.x, world.grid_width - p.x, p.z, world.grid_depth - p.z});
    for (const TemplateSegment& s : world.segments) clearance = std::min(clearance, segment_distance(s, p));
    return clearance;
}

double rect_distance(const FloorRect& rect, FloorPoint p) {
    const double dx = std::max({rect.min_x - p.x, p.x - rect.max_x, 0.0});
    const double dz = std::max({rect.min_z - p.z, p.z - rect.max_z, 0.0});
    return std::hypot(dx, dz);
}

double open_view(const DefaultWorldDefinition& world, const std::vector<FloorRect>& boxes, FloorPoint p, double yaw) {
    const FloorPoint ahead{-std::sin(yaw), -std::cos(yaw)};
    const FloorPoint side{-ahead.z, ahead.x};
    double view = kOpenView;
    for (const double offset : {0.0, -kBodyHalfWidth, kBodyHalfWidth}) {
        const FloorPoint from{p.x + side.x * offset, p.z + side.z * offset};
        view = std::min(view, ray_distance(world, boxes, from, ahead, kOpenView));
    }
    return view;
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
