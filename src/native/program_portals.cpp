#include "native/program_portals.hpp"

#include <cmath>
#include <limits>

namespace vantarel::native {
namespace {

constexpr std::int64_t kSmallestWidth = 320;
constexpr std::int64_t kSmallestHeight = 240;
constexpr std::int64_t kLargestSide = 16384;
constexpr std::int64_t kLowestCorner = -16384;
constexpr std::int64_t kEdgeTolerance = 2;

bool fits_i32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

// Half away from zero, saturated into 32 bits; not-a-number is 0.
std::int32_t scaled(double value, double scale) {
    const double rounded = std::round(value * scale);
    if (std::isnan(rounded)) return 0;
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

}  // namespace

bool is_usable_portal_rect(const PortalScreenRect& rect) {
    return rect.width >= kSmallestWidth && rect.width <= kLargestSide && rect.height >= kSmallestHeight &&
           rect.height <= kLargestSide && rect.x >= kLowestCorner && rect.y >= kLowestCorner &&
           fits_i32(static_cast<std::int64_t>(rect.x) + rect.width) &&
           fits_i32(static_cast<std::int64_t>(rect.y) + rect.height);
}

Result<PortalScreenRect> portal_bounds_to_screen(const PortalClientArea& area,
                                                 const records::AppPortalBoundsDto& bounds) {
    const auto invalid = [] { return fail(ErrorKind::InvalidNativeAppPortalBounds); };
    if (!std::isfinite(area.scale) || area.scale <= 0) return invalid();
    for (double value : {bounds.x, bounds.y, bounds.width, bounds.height}) {
        if (!std::isfinite(value)) return invalid();
    }
    if (bounds.x < 0 || bounds.y < 0 || bounds.width <= 0 || bounds.height <= 0) return invalid();
    const std::int64_t dx = scaled(bounds.x, area.scale), dy = scaled(bounds.y, area.scale);
    const std::int64_t w = scaled(bounds.width, area.scale), h = scaled(bounds.height, area.scale);
    const std::int64_t x = area.origin_x + dx, y = area.origin_y + dy;
    if (!fits_i32(x) || !fits_i32(y)) return invalid();
    if (dx + w > static_cast<std::int64_t>(area.width) + kEdgeTolerance ||
        dy + h > static_cast<std::int64_t>(area.height) + kEdgeTolerance) {
        return invalid();
    }
    const PortalScreenRect rect{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
    if (!is_usable_portal_rect(rect)) return invalid();
    return rect;
}

}  // namespace vantarel::native
