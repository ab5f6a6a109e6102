// Where ceiling lights and floor lines may stand on a world's grid points.
#include <gtest/gtest.h>

#include "rules/plan_elements.hpp"

namespace vantarel::rules {
namespace {

// Cells number 20 by 10, but points sit on the lines between them and run 0 to 20 and 0 to 10, one
// more each way.
constexpr RoomSize kPlanRoom{20, 10};

TEST(PlanElements, GridPointsIncludeBothEdgesOfTheGrid) {
    struct Case {
        GridPoint point;
        bool inside;
    };
    const Case cases[] = {
        {{0, 0}, true},   {{20, 10}, true}, {{20, 0}, true},  {{21, 0}, false},
        {{0, 11}, false}, {{-1, 5}, false}, {{5, -1}, false}, {{10, 10}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.z));
        EXPECT_EQ(grid_point_in_room(c.point, kPlanRoom), c.inside);
        // The light rule must give the same answer as the plain range test for every point in the
        // table.
        auto checked = check_light_point(c.point, kPlanRoom);
        EXPECT_EQ(checked.has_value(), c.inside);
        if (!checked) {
            EXPECT_EQ(checked.error().kind(), ErrorKind::InvalidPosition);
        }
    }
}

// The argument is the number of lights already there: 13 leaves room for one more, 14 does not.
TEST(PlanElements, TheFourteenthLightIsTheLast) {
    EXPECT_TRUE(check_light_count(0));
    EXPECT_TRUE(check_light_count(13));
    auto full = check_light_count(14);
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().kind(), ErrorKind::LightLimitReached);
}

TEST(PlanElements, FloorLinesNeedTwoDistinctEndsOnTheGrid) {
    EXPECT_TRUE(check_floor_line({0, 0}, {20, 10}, kPlanRoom));
    EXPECT_TRUE(check_floor_line({20, 10}, {0, 0}, kPlanRoom));
    EXPECT_TRUE(check_floor_line({3, 3}, {3, 4}, kPlanRoom));
    // The first pair is a line of no length inside the room; the other four have one coordinate
    // just outside. Only the first spells out its type, and the list's element type is deduced
    // from it.
    for (const auto& [start, end] : {std::pair<GridPoint, GridPoint>{{5, 5}, {5, 5}},
                                     {{-1, 0}, {3, 3}},
                                     {{0, 0}, {21, 3}},
                                     {{0, 0}, {3, 11}},
                                     {{0, -1}, {3, 3}}}) {
        auto checked = check_floor_line(start, end, kPlanRoom);
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error().kind(), ErrorKind::InvalidPosition);
    }
}

}  // namespace
}  // namespace vantarel::rules
