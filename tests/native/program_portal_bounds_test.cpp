// The interface's docking rectangle on the screen: scale, rounding, client-area tolerance and limits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "native/program_portals.hpp"

namespace vantarel::native {
namespace {

// Rows pair a client area and requested bounds with the screen rectangle that
// portal_bounds_to_screen must give, or with nothing where it must answer
// InvalidNativeAppPortalBounds. The first test walks such a table, mostly in pairs that sit on
// either side of a limit. The second asks is_usable_portal_rect directly about the limits of a
// finished rectangle.
struct BoundsCase {
    const char* name;
    PortalClientArea area;
    records::AppPortalBoundsDto bounds;
    std::optional<PortalScreenRect> expected;  // none: refused as unusable
};

TEST(PortalBounds, ConvertOrRefuseAsTheTableSays) {
    // With `plain` one unit is one pixel, so an offset of {10, 20} lands at 100+10 and 50+20. The
    // tolerance shows at the right edge: 2+1280 = 1282 still passes against a width of 1280, 1283
    // does not.
    const PortalClientArea plain{100, 50, 1280, 800, 1.0};
    const PortalClientArea hidpi{100, 50, 1920, 1200, 1.5};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const BoundsCase cases[] = {
        {"placed at the client origin", plain, {10, 20, 640, 360}, PortalScreenRect{110, 70, 640, 360}},
        {"319 wide at scale 1 is too narrow", plain, {0, 0, 319, 300}, std::nullopt},
        {"320 wide at scale 1", plain, {0, 0, 320, 240}, PortalScreenRect{100, 50, 320, 240}},
        {"239 high is too low", plain, {0, 0, 400, 239}, std::nullopt},
        {"214 wide at 1.5 is 321 physical", hidpi, {0, 0, 214, 200}, PortalScreenRect{100, 50, 321, 300}},
        {"213 wide at 1.5 is 320 (319.5 rounds away from zero)",
         hidpi,
         {0, 0, 213, 200},
         PortalScreenRect{100, 50, 320, 300}},
        {"2 pixels beyond the client area", plain, {2, 0, 1280, 800}, PortalScreenRect{102, 50, 1280, 800}},
        {"3 pixels beyond the client area", plain, {3, 0, 1280, 800}, std::nullopt},
        {"2 pixels below", plain, {0, 2, 1280, 800}, PortalScreenRect{100, 52, 1280, 800}},
        {"3 pixels below", plain, {0, 3, 1280, 800}, std::nullopt},
        {"negative x", plain, {-1, 0, 640, 360}, std::nullopt},
        {"zero width", plain, {0, 0, 0, 360}, std::nullopt},
        {"not a number", plain, {nan, 0, 640, 360}, std::nullopt},
        {"infinite height", plain, {0, 0, 640, inf}, std::nullopt},
        {"scale 0", PortalClientArea{0, 0, 1280, 800, 0.0}, {0, 0, 640, 360}, std::nullopt},
        {"scale not a number", PortalClientArea{0, 0, 1280, 800, nan}, {0, 0, 640, 360}, std::nullopt},
        {"wider than 16384", PortalClientArea{0, 0, 20000, 800, 1.0}, {0, 0, 16385, 400}, std::nullopt},
        {"origin near the 32-bit edge",
         PortalClientArea{std::numeric_limits<std::int32_t>::max() - 100, 0, 1280, 800, 1.0},
         {0, 0, 640, 360},
         std::nullopt},
        {"huge numbers saturate and are refused", plain, {1e300, 0, 640, 360}, std::nullopt},
    };
    for (const BoundsCase& c : cases) {
        auto rect = portal_bounds_to_screen(c.area, c.bounds);
        if (c.expected) {
            // ASSERT rather than EXPECT, because the next line reads the value, which exists only
            // on success. It also ends the test at the first wrong row, and the row's name says
            // which one that was.
            ASSERT_TRUE(rect) << c.name;
            EXPECT_EQ(*rect, *c.expected) << c.name;
        } else {
            ASSERT_FALSE(rect) << c.name;
            EXPECT_EQ(rect.error().kind(), ErrorKind::InvalidNativeAppPortalBounds) << c.name;
        }
    }
}

TEST(PortalBounds, UsableRectanglesStayWithinTheLimits) {
    EXPECT_TRUE(is_usable_portal_rect({-16384, -16384, 320, 240}));
    EXPECT_FALSE(is_usable_portal_rect({-16385, 0, 320, 240}));
    EXPECT_TRUE(is_usable_portal_rect({0, 0, 16384, 16384}));
    EXPECT_FALSE(is_usable_portal_rect({0, 0, 16384, 16385}));
    // The right edge must fit in 32 bits as well: max-319 plus 320 is one past the largest value,
    // while max-320 plus 320 is exactly that value.
    EXPECT_FALSE(is_usable_portal_rect({std::numeric_limits<std::int32_t>::max() - 319, 0, 320, 240}));
    EXPECT_TRUE(is_usable_portal_rect({std::numeric_limits<std::int32_t>::max() - 320, 0, 320, 240}));
}

}  // namespace
}  // namespace vantarel::native
