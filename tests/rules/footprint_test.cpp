/*
 * Exercises the placement rules for boxes, storage containers and wall segments on a room grid,
 * built from plain values and one constant room. Small builders make the placements, and a helper
 * turns a result into an optional error so that success and a refusal reason compare the same way.
 * The tests move from rotated extents through fit, container and stacking rules to the search for
 * free cells, and end with decoding stored rows.
 */
#include "rules/footprint.hpp"

#include <gtest/gtest.h>

#include "placement_test_support.hpp"

namespace vantarel::rules {
namespace {

using records::BoxSize;

// Ten columns along x (0 to 9) and eight rows along z (0 to 7). The bounds cases below are worked
// out from these numbers.
constexpr RoomSize kRoom{10, 8};

// Takes size before turns, while the aggregate it fills stores turns before size.
BoxPlacement box(std::int32_t x, std::int32_t y, std::int32_t z, BoxSize size = BoxSize::Normal,
                 std::int32_t turns = 0) {
    return {x, y, z, turns, size};
}

using testing::container;

// A vertical segment lies on the grid line at x, between columns x - 1 and x, and runs along z for
// span cells. It therefore blocks a footprint only when that line passes through the footprint's
// inside.
PlanSegmentPlacement vertical(std::int32_t x, std::int32_t z, std::int32_t span = 1) {
    return {x, z, span, PlanSegmentOrientation::Vertical};
}

// Success becomes an empty optional, so EXPECT_FALSE(failure(...)) below asserts that a placement
// was accepted.
std::optional<ErrorKind> failure(const Result<void>& r) {
    if (r) return std::nullopt;
    return r.error().kind();
}

// Odd turns swap width and depth, even turns keep them: a wide box is 2 by 1 unturned, 1 by 2
// after one turn and 2 wide again after two. Height is unaffected by turning. Containers follow
// the same rule.
TEST(Footprint, RotationSwapsExtentsByParity) {
    EXPECT_EQ(box_rect(box(0, 0, 0, BoxSize::Wide, 1)).width, 1);
    EXPECT_EQ(box_rect(box(0, 0, 0, BoxSize::Wide, 1)).depth, 2);
    EXPECT_EQ(box_rect(box(0, 0, 0, BoxSize::Wide, 2)).width, 2);
    EXPECT_EQ(box_rect(box(0, 0, 0, BoxSize::Large, 3)).depth, 2);
    EXPECT_EQ(box_height(box(0, 0, 0, BoxSize::Large, 3)), 2);
    EXPECT_EQ(container_rect(container(StorageContainerKind::Cabinet, 0, 0, 1)).depth, 4);
    EXPECT_EQ(container_rect(container(StorageContainerKind::Box, 0, 0, 1)).width, 4);
}

// One row of the fit table. An empty expected value means the box fits, and name is printed on a
// mismatch because the shared assertion line can't tell which row failed.
struct FitCase {
    const char* name;
    BoxPlacement candidate;
    std::vector<BoxPlacement> boxes;
    std::vector<PlanSegmentPlacement> segments;
    std::optional<ErrorKind> expected;
};

// Bounds use x plus width: 8 + 2 = 10 fits in the room, 9 + 2 = 11 does not. The height limit is 5
// levels, so a two-level box may start at 3 but not at 4. Support is needed under the whole
// footprint, directly below. The last row fixes precedence: a candidate that hits both a box and a
// wall reports the box.
TEST(Footprint, CheckBoxFitCases) {
    const std::vector<FitCase> cases = {
        {"ends on last column", box(8, 0, 0, BoxSize::Wide), {}, {}, std::nullopt},
        {"one past last column", box(9, 0, 0, BoxSize::Wide), {}, {}, ErrorKind::InvalidPosition},
        {"negative level", box(0, -1, 0), {}, {}, ErrorKind::InvalidPosition},
        {"high at level 3 on stack",
         box(0, 3, 0, BoxSize::High),
         {box(0, 0, 0, BoxSize::High), box(0, 2, 0)},
         {},
         std::nullopt},
        {"high at level 4",
         box(0, 4, 0, BoxSize::High),
         {box(0, 0, 0, BoxSize::High), box(0, 2, 0, BoxSize::High)},
         {},
         ErrorKind::StackTooHigh},
        {"overlapping box", box(1, 0, 1), {box(0, 0, 1, BoxSize::Wide)}, {}, ErrorKind::PositionOccupied},
        {"wall between the cells of a wide box",
         box(2, 0, 2, BoxSize::Wide),
         {},
         {vertical(3, 2)},
         ErrorKind::PlanIntersectsBox},
        {"wall on west border", box(2, 0, 2, BoxSize::Wide), {}, {vertical(2, 2)}, std::nullopt},
        {"wall on east border", box(2, 0, 2, BoxSize::Wide), {}, {vertical(4, 2)}, std::nullopt},
        {"normal on normal", box(5, 1, 5), {box(5, 0, 5)}, {}, std::nullopt},
        {"wide overhangs a normal", box(5, 1, 5, BoxSize::Wide), {box(5, 0, 5)}, {}, ErrorKind::InvalidSupport},
        {"floating", box(5, 2, 5), {box(5, 0, 5)}, {}, ErrorKind::InvalidSupport},
        {"occupied wins over wall",
         box(2, 0, 2, BoxSize::Wide),
         {box(2, 0, 2)},
         {vertical(3, 2)},
         ErrorKind::PositionOccupied},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
    for (const FitCase& c : cases)
        EXPECT_EQ(failure(check_box_fit(c.candidate, kRoom, c.boxes, c.segments, false)), c.expected) << c.name;
}

TEST(Footprint, ContainersDecideBeforeBounds) {
    // This cabinet covers columns 2 to 5 of row 0.
    const std::vector<StorageContainerDto> cabinet{container(StorageContainerKind::Cabinet, 2, 0)};
    EXPECT_FALSE(failure(validate_box_placement(box(5, 3, 0), kRoom, {}, {}, cabinet))) << "shelf 3 is held";
    EXPECT_EQ(failure(validate_box_placement(box(5, 4, 0), kRoom, {}, {}, cabinet)),
              ErrorKind::InvalidCabinetPlacement);
    // The wide box covers columns 4 and 5, wholly within the cabinet's footprint, and is still
    // refused. Staying inside the outline isn't enough for a cabinet.
    EXPECT_EQ(failure(validate_box_placement(box(4, 0, 0, BoxSize::Wide), kRoom, {}, {}, cabinet)),
              ErrorKind::InvalidCabinetPlacement);

    // The organiser covers columns 0 to 3 and rows 0 to 3. A wide box at 2 ends on its last
    // column, one at 3 sticks out, and a box at level 1 is refused even with another box beneath
    // it.
    const std::vector<StorageContainerDto> organiser{container(StorageContainerKind::Box, 0, 0)};
    EXPECT_FALSE(failure(validate_box_placement(box(2, 0, 3, BoxSize::Wide), kRoom, {}, {}, organiser)));
    EXPECT_EQ(failure(validate_box_placement(box(3, 0, 0, BoxSize::Wide), kRoom, {}, {}, organiser)),
              ErrorKind::InvalidCabinetPlacement);
    EXPECT_EQ(failure(validate_box_placement(box(1, 1, 1), kRoom, std::vector{box(1, 0, 1)}, {}, organiser)),
              ErrorKind::InvalidCabinetPlacement);

    // Partly over a container and outside the grid: the container test answers first.
    const std::vector<StorageContainerDto> edge{container(StorageContainerKind::Cabinet, 6, 7)};
    EXPECT_EQ(failure(validate_box_placement(box(9, 0, 7, BoxSize::Wide), kRoom, {}, {}, edge)),
              ErrorKind::InvalidCabinetPlacement);

    // Each cabinet holds one of the deep box's two cells, in rows 5 and 6. Being covered by two
    // containers together does not count as being inside one.
    const std::vector<StorageContainerDto> two{container(StorageContainerKind::Cabinet, 0, 5),
                                               container(StorageContainerKind::Cabinet, 0, 6)};
    EXPECT_EQ(failure(validate_box_placement(box(1, 0, 5, BoxSize::Deep), kRoom, {}, {}, two)),
              ErrorKind::InvalidCabinetPlacement);
}

// The first call is the accepted baseline; the later ones change one thing each. Four turns is out
// of range even though it leaves the extents unchanged, column 7 gives 7 + 4 = 11, a box at level
// 4 over the footprint still blocks, and the wall at x = 2 cuts through. The other cabinet, turned
// once, shares cell (3, 0).
TEST(Footprint, ContainerPlacement) {
    const auto cab = [](std::int32_t x, std::int32_t z, std::int32_t turns = 0) {
        return container(StorageContainerKind::Cabinet, x, z, turns);
    };
    EXPECT_FALSE(failure(validate_container_placement(cab(0, 0), kRoom, {}, {}, {})));
    EXPECT_EQ(failure(validate_container_placement(cab(0, 0, 4), kRoom, {}, {}, {})),
              ErrorKind::InvalidCabinetPlacement);
    EXPECT_EQ(failure(validate_container_placement(cab(7, 0), kRoom, {}, {}, {})), ErrorKind::InvalidCabinetPlacement);
    EXPECT_EQ(failure(validate_container_placement(cab(0, 0), kRoom, std::vector{box(3, 4, 0)}, {}, {})),
              ErrorKind::InvalidCabinetPlacement);
    EXPECT_EQ(failure(validate_container_placement(cab(0, 0), kRoom, {}, std::vector{vertical(2, 0)}, {})),
              ErrorKind::InvalidCabinetPlacement);
    const std::vector<StorageContainerDto> other{cab(3, 0, 1)};
    EXPECT_EQ(failure(validate_container_placement(cab(0, 0), kRoom, {}, {}, other)),
              ErrorKind::InvalidCabinetPlacement);
}

// Only a box resting directly on the base's top counts, so level 2 over a one-level base does not.
// Once a cabinet covers the cell, the box at level 1 stands on a shelf and is not carried by the
// base.
TEST(Footprint, BoxesOnTopIgnoreCarriedBoxes) {
    const BoxPlacement base = box(2, 0, 0);
    EXPECT_TRUE(has_boxes_on_top(base, std::vector{box(2, 1, 0)}, {}));
    EXPECT_FALSE(has_boxes_on_top(base, std::vector{box(2, 2, 0)}, {}));
    const std::vector<StorageContainerDto> cabinet{container(StorageContainerKind::Cabinet, 0, 0)};
    EXPECT_FALSE(has_boxes_on_top(base, std::vector{box(2, 1, 0)}, cabinet));
}

// Cells are ranked by column offset plus row offset, then by the smaller row offset, then by the
// lower coordinate. (3, 5) and the diagonal (4, 4) both total 2, yet (3, 5) comes first;
// straight-line distance would reverse them. std::sort is not stable, so the comparator itself has
// to settle ties.
TEST(Footprint, SearchOrderAroundTarget) {
    std::vector<Cell> cells;
    for (std::int32_t x = 3; x <= 7; ++x)
        for (std::int32_t z = 3; z <= 7; ++z) cells.push_back({x, z});
    std::sort(cells.begin(), cells.end(), [](Cell a, Cell b) { return cell_search_order(a, b, {5, 5}); });
    const std::vector<Cell> first{{5, 5}, {4, 5}, {6, 5}, {5, 4}, {5, 6}, {3, 5}, {7, 5}};
    EXPECT_EQ(std::vector<Cell>(cells.begin(), cells.begin() + 7), first);
}

TEST(Footprint, FreePositionSearch) {
    EXPECT_EQ(find_free_grid_position(kRoom, {}, {}, {}, 0, BoxSize::Normal, {5, 5}), box(5, 0, 5));
    EXPECT_EQ(find_free_grid_position(kRoom, std::vector{box(5, 0, 5)}, {}, {}, 0, BoxSize::Normal, {5, 5}),
              box(4, 0, 5));
    // Never into a container, even where a cabinet would hold it.
    const std::vector<StorageContainerDto> cabinet{container(StorageContainerKind::Cabinet, 4, 5)};
    // The cabinet covers columns 4 to 7 of row 5, which rules out the target and both its side
    // neighbours, so the next cell in search order is (5, 4).
    EXPECT_EQ(find_free_grid_position(kRoom, {}, {}, cabinet, 0, BoxSize::Normal, {5, 5}), box(5, 0, 4));

    std::vector<BoxPlacement> full;
    for (std::int32_t x = 0; x < 3; ++x)
        for (std::int32_t z = 0; z < 3; ++z) full.push_back(box(x, 0, z, BoxSize::High));
    EXPECT_EQ(find_free_grid_position({3, 3}, full, {}, {}, 0, BoxSize::Normal, {1, 1}), std::nullopt);
    // A room with no columns yields no position instead of an error.
    EXPECT_EQ(find_free_grid_position({0, 3}, {}, {}, {}, 0, BoxSize::Normal, {0, 0}), std::nullopt);

    // Asking for zero positions succeeds with an empty list even in a full room, which differs
    // from the empty optional that means failure.
    EXPECT_EQ(find_free_grid_positions(0, {3, 3}, full, {}, {}, BoxSize::Normal, {1, 1}), std::vector<BoxPlacement>{});
    const auto three = find_free_grid_positions(3, {3, 1}, {}, {}, {}, BoxSize::Normal, {1, 0});
    ASSERT_TRUE(three);
    EXPECT_EQ(*three, (std::vector{box(1, 0, 0), box(0, 0, 0), box(2, 0, 0)}));
    // Four boxes can't fit in three cells, and the answer is nothing at all, not a partial list of
    // three.
    EXPECT_EQ(find_free_grid_positions(4, {3, 1}, {}, {}, {}, BoxSize::Normal, {1, 0}), std::nullopt);
    // Later candidates do not overlap earlier ones.
    const auto wides = find_free_grid_positions(2, {4, 1}, {}, {}, {}, BoxSize::Wide, {0, 0});
    ASSERT_TRUE(wides);
    EXPECT_EQ(*wides, (std::vector{box(0, 0, 0, BoxSize::Wide), box(2, 0, 0, BoxSize::Wide)}));
}

// Size names are matched case-sensitively. Coordinates arrive as 64-bit values, and 2^31, one
// above the 32-bit maximum, is reported as corrupt instead of being narrowed to a wrong position.
TEST(Footprint, RowDecoding) {
    EXPECT_EQ(box_placement_from_row({"a", "large", 1, 2, 3, 1}).value(), box(1, 2, 3, BoxSize::Large, 1));
    EXPECT_EQ(box_placement_from_row({"a", "Large", 1, 2, 3, 1}).error().kind(), ErrorKind::CorruptData);
    EXPECT_EQ(box_placement_from_row({"a", "normal", std::int64_t{1} << 31, 0, 0, 0}).error().kind(),
              ErrorKind::CorruptData);
    EXPECT_EQ(segment_placement_from_row({"vertical", 1, 2, 2}).value(), vertical(1, 2, 2));
    EXPECT_EQ(segment_placement_from_row({"diagonal", 1, 2, 2}).error().kind(), ErrorKind::CorruptData);
}

}  // namespace
}  // namespace vantarel::rules
