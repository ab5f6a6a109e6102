/*
 * Checks the geometry of plan segments, straight runs of unit edges along grid lines, against the
 * room, boxes and containers. A horizontal segment runs from its point towards greater x, a
 * vertical one towards greater z. The tests go from edge keys over the grid bounds and the
 * crossing tests for boxes and containers to check_segment_place, which combines them and reports
 * one error in a fixed order. Throughout, a line along the rim of a footprint is allowed and only
 * one through its inside is refused.
 */
#include "rules/plan_geometry.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "placement_test_support.hpp"

namespace vantarel::rules {
namespace {

using records::BoxSize;
using Orientation = PlanSegmentOrientation;

constexpr auto H = Orientation::Horizontal;
constexpr auto V = Orientation::Vertical;

// Takes the span last so it can default to 1; the placement itself stores span before orientation.
PlanSegmentPlacement seg(std::int32_t x, std::int32_t z, Orientation o, std::int32_t span = 1) {
    return {x, z, span, o};
}

using testing::container;

// The orientation is part of the key because a horizontal and a vertical edge can start at the
// same point. A span of zero or less covers nothing.
TEST(PlanGeometry, EdgeKeysNameEachEdgeOnce) {
    EXPECT_EQ(edge_key(12, 7, H), "12:7:horizontal");
    EXPECT_EQ(edge_key(-1, 0, V), "-1:0:vertical");
    EXPECT_EQ(covered_edge_keys(seg(4, 6, H, 2)), (std::vector<std::string>{"4:6:horizontal", "5:6:horizontal"}));
    EXPECT_EQ(covered_edge_keys(seg(4, 6, V, 2)), (std::vector<std::string>{"4:6:vertical", "4:7:vertical"}));
    EXPECT_TRUE(covered_edge_keys(seg(4, 6, H, 0)).empty());
    EXPECT_TRUE(covered_edge_keys(seg(4, 6, H, -3)).empty());
    // A stored coordinate at the 32-bit limit covers no edge past it.
    EXPECT_EQ(covered_edge_keys(seg(std::numeric_limits<std::int32_t>::max(), 0, H, 2)).size(), 1u);

    const std::vector<PlanSegmentPlacement> stored{seg(4, 6, H, 2), seg(4, 6, V)};
    const EdgeKeySet occupied = occupied_edge_keys(stored);
    EXPECT_EQ(occupied, (EdgeKeySet{"4:6:horizontal", "5:6:horizontal", "4:6:vertical"}));
}

struct GridCase {
    PlanSegmentPlacement segment;
    bool inside;
};

// Horizontal segments need z from 0 to 8 and x + span up to 10; vertical ones need x from 0 to 10
// and z + span up to 8. So (10, 7) vertical ends at 8 and fits, while (9, 2) horizontal with span
// 2 ends at 11. For the largest 32-bit x, x + 1 does not fit in 32 bits, and the answer must still
// be false.
TEST(PlanGeometry, SegmentsMayLieOnTheOuterLinesButNotStickOut) {
    // A world 10 wide and 8 deep.
    const GridCase cases[] = {
        {seg(9, 8, H), true},     {seg(0, 0, H), true},
        {seg(10, 3, H), false},   {seg(9, 9, H), false},
        {seg(10, 7, V), true},    {seg(3, 8, V), false},
        {seg(11, 0, V), false},   {seg(-1, 0, H), false},
        {seg(0, -1, V), false},   {seg(8, 2, H, 2), true},
        {seg(9, 2, H, 2), false}, {seg(2, 7, V, 2), false},
        {seg(2, 2, H, 0), false}, {seg(std::numeric_limits<std::int32_t>::max(), 0, H), false},
    };
    for (const GridCase& c : cases)
        EXPECT_EQ(footprint_in_grid(c.segment, 10, 8), c.inside)
            << c.segment.grid_x << "," << c.segment.grid_z << " span " << c.segment.span;
}

struct CrossCase {
    PlanSegmentPlacement segment;
    BoxPlacement box;
    bool crosses;
};

// The wide box covers x 3 to 5 and z 3 to 4. The line x = 4 crosses it for z 3 to 4, but from z 2
// to 3 or 4 to 5 it merely touches the rim. With span 2, the horizontal line from (2, 4) reaches x
// = 4 and so enters the deep box.
TEST(PlanGeometry, OnlyALineStrictlyInsideAFootprintCrossesIt) {
    const BoxPlacement normal{3, 0, 3, 0, BoxSize::Normal};
    const BoxPlacement wide{3, 0, 3, 0, BoxSize::Wide};
    const BoxPlacement deep{3, 0, 3, 0, BoxSize::Deep};
    const BoxPlacement wide_turned{3, 0, 3, 1, BoxSize::Wide};  // 1 along x, 2 along z
    // Raised to level 2 yet still crossed: the height of a box plays no part in the test.
    const BoxPlacement stacked_wide{3, 2, 3, 0, BoxSize::Wide};
    const CrossCase cases[] = {
        {seg(3, 3, V), normal, false},      {seg(4, 3, V), normal, false},      {seg(3, 3, H), normal, false},
        {seg(3, 4, H), normal, false},      {seg(4, 3, V), wide, true},         {seg(4, 2, V), wide, false},
        {seg(4, 4, V), wide, false},        {seg(3, 4, H), deep, true},         {seg(2, 4, H), deep, false},
        {seg(4, 4, H), deep, false},        {seg(2, 4, H, 2), deep, true},      {seg(3, 4, H), wide_turned, true},
        {seg(4, 3, V), wide_turned, false}, {seg(4, 3, V), stacked_wide, true},
    };
    for (const CrossCase& c : cases)
        EXPECT_EQ(footprint_crosses_box(c.segment, c.box), c.crosses)
            << (c.segment.orientation == H ? "horizontal " : "vertical ") << c.segment.grid_x << "," << c.segment.grid_z
            << " size " << static_cast<int>(c.box.size) << " turns " << c.box.rotation_quarter_turns;
}

TEST(PlanGeometry, ContainersBlockAcrossTheirWholeFootprint) {
    const auto cabinet = container(StorageContainerKind::Cabinet, 10, 10);
    // The cabinet covers x 10 to 14, so the lines at 10 and 14 are its rim and 11 to 13 are
    // inside.
    for (std::int32_t x : {11, 12, 13}) EXPECT_TRUE(footprint_crosses_container(seg(x, 10, V), cabinet)) << x;
    for (std::int32_t x : {10, 14}) EXPECT_FALSE(footprint_crosses_container(seg(x, 10, V), cabinet)) << x;
    EXPECT_FALSE(footprint_crosses_container(seg(10, 11, H), cabinet));  // 1 deep: no line inside along x

    const auto turned = container(StorageContainerKind::Cabinet, 10, 10, 1);
    EXPECT_FALSE(footprint_crosses_container(seg(11, 10, V), turned));
    for (std::int32_t z : {11, 12, 13}) EXPECT_TRUE(footprint_crosses_container(seg(10, z, H), turned)) << z;

    // A storage box is 4 by 4, so turning it must change nothing.
    for (std::int32_t turns : {0, 1, 2, 3}) {
        const auto organiser = container(StorageContainerKind::Box, 10, 10, turns);
        EXPECT_TRUE(footprint_crosses_container(seg(12, 10, V), organiser)) << turns;
        EXPECT_TRUE(footprint_crosses_container(seg(10, 13, H), organiser)) << turns;
        EXPECT_FALSE(footprint_crosses_container(seg(14, 10, V), organiser)) << turns;
    }
}

TEST(PlanGeometry, PlaceTestReportsGridThenBoxThenContainer) {
    const RoomSize room{20, 20};
    const std::vector<BoxPlacement> boxes{{3, 0, 3, 0, BoxSize::Deep}};
    const std::vector<StorageContainerDto> containers{container(StorageContainerKind::Cabinet, 3, 3, 1)};
    // Turns the result into an optional error kind, where nullopt means the place is allowed.
    auto kind = [&](PlanSegmentPlacement s) -> std::optional<ErrorKind> {
        auto checked = check_segment_place(s, room, boxes, containers);
        if (checked) return std::nullopt;
        return checked.error().kind();
    };
    EXPECT_EQ(kind(seg(21, 0, V)), ErrorKind::InvalidPosition);
    // Through both the deep box and the turned cabinet: the box is named first.
    EXPECT_EQ(kind(seg(3, 4, H)), ErrorKind::PlanIntersectsBox);
    // The deep box ends at z = 5, so this line is on its rim; the turned cabinet reaches z = 7 and
    // is crossed.
    EXPECT_EQ(kind(seg(3, 5, H)), ErrorKind::InvalidCabinetPlacement);
    EXPECT_EQ(kind(seg(8, 8, H)), std::nullopt);
}

}  // namespace
}  // namespace vantarel::rules
