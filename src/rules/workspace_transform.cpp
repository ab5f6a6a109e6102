/*
 * Accepts or refuses a workspace transform in one combined test: finite values, broad bounds, then
 * the wall screen's fixed size, centre height, yaw and floor position. Small predicates judge
 * closeness for it, and a miss gives the same error whichever value failed.
 */
#include "rules/workspace_transform.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantarel::rules {
namespace {

constexpr double kTolerance = 1e-6;
constexpr double kScreenWidth = 4.9;
constexpr double kScreenHeight = 3.55;
constexpr double kScreenCentreY = 1.775;

bool near(double a, double b) { return std::fabs(a - b) <= kTolerance; }

bool on_half_metre_lattice(double v) {
    const double twice = 2 * v;
    return near(twice, std::round(twice));
}

bool whole_quarter_turn(double yaw) {
    const double q = yaw / (std::numbers::pi / 2);
    const double k = std::round(q);  // halves away from zero
    // Turns do not wrap: a yaw of 2 pi gives k = 4 and is refused, and so is -pi / 2 with k = -1.
    return std::fabs(q - k) <= kTolerance && k >= 0 && k <= 3;
}

}  // namespace

Result<void> validate_workspace_transform(const std::optional<records::workspace::WorkspaceTransformDto>& transform) {
    if (!transform) return {};
    const auto& t = *transform;
    const double all[] = {t.x, t.y, t.z, t.rotation_x, t.rotation_y, t.rotation_z, t.width, t.height};
    const bool ok = std::all_of(std::begin(all), std::end(all), [](double v) { return std::isfinite(v); }) &&
                    std::fabs(t.x) <= 10'000 && std::fabs(t.y) <= 10'000 && std::fabs(t.z) <= 10'000 &&
                    std::fabs(t.rotation_x) <= 1'000 && std::fabs(t.rotation_y) <= 1'000 &&
                    std::fabs(t.rotation_z) <= 1'000 && t.width >= 0.1 && t.width <= 100 && t.height >= 0.1 &&
                    t.height <= 100 && std::fabs(t.rotation_x) <= kTolerance && std::fabs(t.rotation_z) <= kTolerance &&
                    whole_quarter_turn(t.rotation_y) && near(t.width, kScreenWidth) && near(t.height, kScreenHeight) &&
                    near(t.y, kScreenCentreY) && on_half_metre_lattice(t.x) && on_half_metre_lattice(t.z);
    if (!ok) return Unexpected(CoreError(ErrorKind::InvalidWorkspaceItem));
    return {};
}

}  // namespace vantarel::rules
