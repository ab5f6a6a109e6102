/*
 * Tests storage containers from their footprint to a complete tidy-up: carrying held boxes along
 * when a container moves or turns, choosing a target cell, ordering the loose boxes, finding a
 * free place and laying the boxes out inside. The steps build on one another, as the layout takes
 * boxes in the sequence it is given and the search starts from a target cell. A TidyingFloor
 * carries the room, the boxes that stay, the wall segments and the other containers to both search
 * and layout. Two tests go beyond fixed examples: one turns every held placement in a small range,
 * the other compares the search with a slow reference on random floors.
 */
#include "rules/storage_containers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "placement_test_support.hpp"

namespace vantarel::rules {
namespace {

using records::BoxSize;
using testing::container;

constexpr auto kBox = StorageContainerKind::Box;
constexpr auto kCabinet = StorageContainerKind::Cabinet;

// Size comes before turns here so that both can default; the placement stores them the other way
// round.
BoxPlacement box(std::int32_t x, std::int32_t y, std::int32_t z, BoxSize size = BoxSize::Normal,
                 std::int32_t turns = 0) {
    return {x, y, z, turns, size};
}

TidiedBox tidied(std::string id, BoxPlacement at) { return {std::move(id), at}; }

std::vector<std::string> ids(const std::vector<TidiedBox>& boxes) {
    std::vector<std::string> out;
    for (const TidiedBox& b : boxes) out.push_back(b.id);
    return out;
}

// The first number is the extent along x, the second along z. An odd turn swaps them, which shows
// only on the cabinet.
TEST(StorageContainers, FootprintByKindAndRotation) {
    EXPECT_EQ(container_footprint(kBox, 0), (ContainerFootprint{4, 4}));
    EXPECT_EQ(container_footprint(kBox, 1), (ContainerFootprint{4, 4}));
    EXPECT_EQ(container_footprint(kCabinet, 0), (ContainerFootprint{4, 1}));
    EXPECT_EQ(container_footprint(kCabinet, 1), (ContainerFootprint{1, 4}));
    EXPECT_EQ(container_footprint(kCabinet, 2), (ContainerFootprint{4, 1}));
    EXPECT_EQ(container_footprint(kCabinet, 3), (ContainerFootprint{1, 4}));
}

// For one turn, new x offset = old depth of the container - z offset - box depth, and new z offset
// = old x offset. The wide box at offset (2, 1) thus goes to 4 - 1 - 1 = 2 and 2, which is (12,
// 12). The turn is the difference modulo 4, so 3 to 0 counts as one, and the box's own turns grow
// by the same amount.
TEST(StorageContainers, CarriedBoxesTurnRigidlyAboutTheMinimumCorner) {
    struct Case {
        const char* name;
        StorageContainerDto before, after;
        BoxPlacement held, expected;
    };
    const std::vector<Case> cases = {
        {"storage box, same place", container(kBox, 10, 10), container(kBox, 10, 10), box(12, 0, 11, BoxSize::Wide),
         box(12, 0, 11, BoxSize::Wide)},
        {"storage box, one turn", container(kBox, 10, 10), container(kBox, 10, 10, 1), box(12, 0, 11, BoxSize::Wide),
         box(12, 0, 12, BoxSize::Wide, 1)},
        {"storage box, two turns", container(kBox, 10, 10), container(kBox, 10, 10, 2), box(12, 0, 11, BoxSize::Wide),
         box(10, 0, 12, BoxSize::Wide, 2)},
        {"storage box, three turns", container(kBox, 10, 10), container(kBox, 10, 10, 3), box(12, 0, 11, BoxSize::Wide),
         box(11, 0, 10, BoxSize::Wide, 3)},
        {"storage box moved only", container(kBox, 10, 10), container(kBox, 2, 3), box(12, 0, 11, BoxSize::Deep, 1),
         box(4, 0, 4, BoxSize::Deep, 1)},
        {"cabinet turned along z, shelf 0", container(kCabinet, 5, 5), container(kCabinet, 20, 7, 1), box(5, 0, 5),
         box(20, 0, 7, BoxSize::Normal, 1)},
        {"cabinet turned along z, shelf 3", container(kCabinet, 5, 5), container(kCabinet, 20, 7, 1), box(8, 3, 5),
         box(20, 3, 10, BoxSize::Normal, 1)},
        {"cabinet half turn reverses the cells", container(kCabinet, 5, 5), container(kCabinet, 5, 5, 2), box(6, 1, 5),
         box(7, 1, 5, BoxSize::Normal, 2)},
        {"turning back from 3 to 0 is one turn", container(kCabinet, 5, 5, 3), container(kCabinet, 5, 5, 0),
         box(5, 0, 6, BoxSize::Normal, 3), box(7, 0, 5, BoxSize::Normal, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Carrying is defined only for a box the container holds, so a wrong table entry stops
        // here instead of failing in the comparison.
        ASSERT_TRUE(container_holds_box(c.before, c.held));
        EXPECT_EQ(carry_held_box(c.before, c.after, c.held), c.expected);
    }
}

// Moving and turning happen together, as the container also goes from (6, 6) to (1, 2). Level and
// size of the box must not change.
TEST(StorageContainers, EveryHeldBoxIsStillHeldAfterAnyTurn) {
    const std::vector<BoxSize> sizes = {BoxSize::Normal, BoxSize::Wide, BoxSize::Deep, BoxSize::High, BoxSize::Large};
    for (StorageContainerKind kind : {kBox, kCabinet})
        for (std::int32_t from = 0; from < 4; ++from)
            for (std::int32_t to = 0; to < 4; ++to) {
                const StorageContainerDto before = container(kind, 6, 6, from);
                const StorageContainerDto after = container(kind, 1, 2, to);
                for (BoxSize size : sizes)
                    for (std::int32_t turns = 0; turns < 4; ++turns)
                        for (std::int32_t x = 6; x < 10; ++x)
                            for (std::int32_t z = 6; z < 10; ++z)
                                for (std::int32_t y = 0; y < 4; ++y) {
                                    const BoxPlacement held = box(x, y, z, size, turns);
                                    // The loops span a 4 by 4 area, the largest footprint, so they
                                    // also offer places beside a cabinet or sticking out of the
                                    // container; these are passed over.
                                    if (!container_holds_box(before, held)) continue;
                                    const BoxPlacement carried = carry_held_box(before, after, held);
                                    EXPECT_TRUE(container_holds_box(after, carried))
                                        << static_cast<int>(kind) << " " << from << "->" << to << " at " << x << ","
                                        << y << "," << z;
                                    EXPECT_EQ(carried.grid_y, y);
                                    EXPECT_EQ(carried.size, size);
                                }
            }
}

// Means of 1.5 and 5.5 are cut to 1 and 5, not rounded.
TEST(StorageContainers, TargetIsTheTruncatedMean) {
    const std::vector<TidiedBox> two = {tidied("a", box(1, 0, 4)), tidied("b", box(2, 0, 7))};
    EXPECT_EQ(tidying_target(two), (Cell{1, 5}));
    const std::vector<TidiedBox> one = {tidied("a", box(5, 0, 7))};
    EXPECT_EQ(tidying_target(one), (Cell{5, 7}));
}

// "d", "e" and "c" share two cells; large comes first by height, then the greater id puts "e"
// before "c". Among the single cells the high box leads, and "ab" precedes "a" because it is the
// greater string.
TEST(StorageContainers, LayoutOrderIsFootprintThenHeightThenGreaterIdFirst) {
    const std::vector<TidiedBox> boxes = {
        tidied("a", box(0, 0, 0)),
        tidied("b", box(1, 0, 0, BoxSize::High)),
        tidied("c", box(2, 0, 0, BoxSize::Wide)),
        tidied("d", box(3, 0, 0, BoxSize::Large)),
        tidied("ab", box(4, 0, 0)),
        tidied("e", box(5, 0, 0, BoxSize::Deep, 1)),
    };
    // Cells: large 2, wide 2, deep 2 (turned still 2); then high is taller than the normals.
    EXPECT_EQ(ids(tidying_order(boxes)), (std::vector<std::string>{"d", "e", "c", "b", "ab", "a"}));
}

// Same id, size and turn leave nothing to sort by, so the x values 4, 1, 7 must keep their
// sequence; an unstable sort could swap them.
TEST(StorageContainers, LayoutOrderKeepsEqualKeysInTheirGivenOrder) {
    const std::vector<TidiedBox> boxes = {tidied("same", box(4, 0, 0)), tidied("same", box(1, 0, 0)),
                                          tidied("same", box(7, 0, 0))};
    const auto ordered = tidying_order(boxes);
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[0].placement.grid_x, 4);
    EXPECT_EQ(ordered[1].placement.grid_x, 1);
    EXPECT_EQ(ordered[2].placement.grid_x, 7);
    EXPECT_EQ(ids(tidying_order(boxes)), ids(ordered));
}

TEST(StorageContainers, ContainerGoesToTheNearestClearCell) {
    const StorageContainerDto shape = container(kBox, 0, 0);
    TidyingFloor floor{{20, 20}, {}, {}, {}};
    auto found = find_container_position(shape, floor, {5, 7});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->grid_x, 5);
    EXPECT_EQ(found->grid_z, 7);
    EXPECT_EQ(found->rotation_quarter_turns, 0);

    // A box on the target cell also blocks (4, 7), the first cell one step away; (6, 7) comes next.
    const std::vector<BoxPlacement> staying = {box(5, 0, 7)};
    floor.staying = staying;
    found = find_container_position(shape, floor, {5, 7});
    ASSERT_TRUE(found);
    // At (6, 7) the container covers x 6 to 9 and clears the box. (5, 8) is just as near and also
    // clear, so this result depends on the order among cells at equal distance.
    EXPECT_EQ(found->grid_x, 6);
    EXPECT_EQ(found->grid_z, 7);
}

// Unturned at (10, 10) the cabinet covers x 10 to 14 and the wall at x = 11 runs through it. After
// one turn it covers x 10 to 11, so the same wall lies on its rim.
TEST(StorageContainers, CabinetTriesATurnAtTheSameCellBeforeMovingOn) {
    const std::vector<PlanSegmentPlacement> walls = {{11, 10, 1, PlanSegmentOrientation::Vertical}};
    const TidyingFloor floor{{20, 20}, {}, walls, {}};
    const auto found = find_container_position(container(kCabinet, 0, 0), floor, {10, 10});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->grid_x, 10);
    EXPECT_EQ(found->grid_z, 10);
    EXPECT_EQ(found->rotation_quarter_turns, 1);
}

// Two 4 by 4 boxes fill the 8 by 4 room completely, so even a turned cabinet has no free cell.
TEST(StorageContainers, NoClearAreaFindsNothing) {
    const std::vector<StorageContainerDto> taken = {container(kBox, 0, 0), container(kBox, 4, 0)};
    const TidyingFloor floor{{8, 4}, {}, {}, taken};
    EXPECT_FALSE(find_container_position(container(kBox, 0, 0), floor, {2, 2}));
    EXPECT_FALSE(find_container_position(container(kCabinet, 0, 0), floor, {2, 2}));
}

// The rule applied to every cell in search order, without any index.
std::optional<StorageContainerDto> first_passing_cell(StorageContainerDto c, const TidyingFloor& floor, Cell target) {
    std::vector<Cell> cells;
    for (std::int32_t x = 0; x < floor.room.width; ++x)
        for (std::int32_t z = 0; z < floor.room.depth; ++z) cells.push_back({x, z});
    // std::sort leaves tied elements in no particular order, so cell_search_order must tell any
    // two cells apart for the first match to be definite.
    std::sort(cells.begin(), cells.end(), [&](Cell a, Cell b) { return cell_search_order(a, b, target); });
    // Turn 0 goes before turn 1 at the same cell, matching the search. Further turns would repeat
    // the footprints, and a storage box has just one.
    for (Cell cell : cells)
        for (std::int32_t turn = 0; turn < (c.kind == kCabinet ? 2 : 1); ++turn) {
            c.grid_x = cell.x;
            c.grid_z = cell.z;
            c.rotation_quarter_turns = turn;
            // With the cells in search order, the first one that passes is the expected answer; c
            // already holds its cell and turn.
            if (validate_container_placement(c, floor.room, floor.staying, floor.segments, floor.containers)) return c;
        }
    return std::nullopt;
}

// The fixed seed repeats the same floors on every run of one build. Distributions and the
// evaluation order of function arguments are left to the library and compiler, so another
// toolchain may produce different floors for the same round.
TEST(StorageContainers, SearchAgreesWithThePlainRuleOnCrowdedFloors) {
    std::mt19937 random(20260);
    const std::vector<BoxSize> sizes = {BoxSize::Normal, BoxSize::Wide, BoxSize::Deep, BoxSize::High, BoxSize::Large};
    for (int round = 0; round < 200; ++round) {
        // Sides start at 4, the longest side of a container, so even the smallest room can hold
        // one when it is empty.
        const RoomSize room{std::uniform_int_distribution<std::int32_t>(4, 14)(random),
                            std::uniform_int_distribution<std::int32_t>(4, 14)(random)};
        // From -1 up to and including the limit, so items may start outside the room or stick out
        // of it. Nothing keeps them from overlapping either; search and reference must agree on
        // such floors too.
        const auto coordinate = [&](std::int32_t upto) {
            return std::uniform_int_distribution<std::int32_t>(-1, upto)(random);
        };
        std::vector<BoxPlacement> staying;
        std::vector<PlanSegmentPlacement> segments;
        std::vector<StorageContainerDto> containers;
        const int items = std::uniform_int_distribution<int>(0, 14)(random);
        for (int i = 0; i < items; ++i) {
            switch (random() % 3) {
            case 0:
                staying.push_back(box(coordinate(room.width), static_cast<std::int32_t>(random() % 3),
                                      coordinate(room.depth), sizes[random() % sizes.size()],
                                      static_cast<std::int32_t>(random() % 4)));
                break;
            case 1:
                segments.push_back(
                    {coordinate(room.width + 1), coordinate(room.depth + 1),
                     static_cast<std::int32_t>(1 + random() % 2),
                     random() % 2 ? PlanSegmentOrientation::Vertical : PlanSegmentOrientation::Horizontal});
                break;
            default:
                containers.push_back(container(random() % 2 ? kBox : kCabinet, coordinate(room.width),
                                               coordinate(room.depth), static_cast<std::int32_t>(random() % 4)));
            }
        }
        const TidyingFloor floor{room, staying, segments, containers};
        // The target can also lie just outside the room, at -1 or at the width or depth.
        const Cell target{coordinate(room.width), coordinate(room.depth)};
        for (StorageContainerKind kind : {kBox, kCabinet}) {
            SCOPED_TRACE(round);
            EXPECT_EQ(find_container_position(container(kind, 0, 0), floor, target),
                      first_passing_cell(container(kind, 0, 0), floor, target));
        }
    }
}

// Four cells make a level: x 3 to 6 at level 0, then the fifth and sixth box start level 1 at x =
// 3 and 4.
TEST(StorageContainers, CabinetFillsItsCellsLevelByLevel) {
    std::vector<TidiedBox> six;
    for (int i = 0; i < 6; ++i) six.push_back(tidied(std::string(1, static_cast<char>('a' + i)), box(i, 0, 9)));
    const TidyingFloor floor{{20, 20}, {}, {}, {}};
    auto laid = lay_out_in_container(container(kCabinet, 3, 2), six, floor);
    ASSERT_TRUE(laid);
    EXPECT_EQ(*laid, (std::vector<BoxPlacement>{box(3, 0, 2), box(4, 0, 2), box(5, 0, 2), box(6, 0, 2), box(3, 1, 2),
                                                box(4, 1, 2)}));
    laid = lay_out_in_container(container(kCabinet, 3, 2, 1), six, floor);
    ASSERT_TRUE(laid);
    // Turned, the level runs along z from 2 to 5, so the fourth box ends at z = 5 and the sixth is
    // second on level 1, at z = 3.
    EXPECT_EQ((*laid)[3], box(3, 0, 5));
    EXPECT_EQ((*laid)[5], box(3, 1, 3));
}

// Row z = 5 is filled from the left: the large box takes x 5 and 6, the deep one x 7 and the
// normal one x 8. Placements are returned in the sequence of the given boxes.
TEST(StorageContainers, StorageBoxFillsRowsOfIncreasingZThenX) {
    const TidyingFloor floor{{20, 20}, {}, {}, {}};
    const std::vector<TidiedBox> mixed = {tidied("l", box(0, 0, 9, BoxSize::Large)),
                                          tidied("d", box(1, 0, 9, BoxSize::Deep)), tidied("n", box(2, 0, 9))};
    const auto laid = lay_out_in_container(container(kBox, 5, 5), mixed, floor);
    ASSERT_TRUE(laid);
    EXPECT_EQ(*laid,
              (std::vector<BoxPlacement>{box(5, 0, 5, BoxSize::Large), box(7, 0, 5, BoxSize::Deep), box(8, 0, 5)}));
}

// A storage box offers 16 cells on a single level. Eight large boxes at two cells each use them
// up, and the ninth is refused rather than stacked; sixteen normal boxes end at the far corner (3,
// 3).
TEST(StorageContainers, CapacityOfAStorageBox) {
    const TidyingFloor floor{{20, 20}, {}, {}, {}};
    std::vector<TidiedBox> large;
    for (int i = 0; i < 9; ++i) large.push_back(tidied(std::to_string(i), box(i, 0, 12, BoxSize::Large)));
    EXPECT_TRUE(lay_out_in_container(container(kBox, 0, 0), std::span(large).first(8), floor));
    const auto nine = lay_out_in_container(container(kBox, 0, 0), large, floor);
    ASSERT_FALSE(nine);
    EXPECT_EQ(nine.error().kind(), ErrorKind::CleanupCapacityExceeded);

    std::vector<TidiedBox> sixteen;
    for (int i = 0; i < 16; ++i) sixteen.push_back(tidied(std::to_string(i), box(i, 0, 12)));
    const auto full = lay_out_in_container(container(kBox, 0, 0), sixteen, floor);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->back(), box(3, 0, 3));
}

TEST(StorageContainers, LayoutSkipsPlacesAWallRunsThrough) {
    // The search never picks such an area; the layout still never puts a box across the wall.
    const std::vector<PlanSegmentPlacement> walls = {{1, 0, 1, PlanSegmentOrientation::Vertical}};
    const TidyingFloor floor{{20, 20}, {}, walls, {}};
    const std::vector<TidiedBox> wide = {tidied("w", box(9, 0, 9, BoxSize::Wide))};
    const auto laid = lay_out_in_container(container(kBox, 0, 0), wide, floor);
    ASSERT_TRUE(laid);
    // At (0, 0) the wide box would cover x 0 to 2 with the wall at x = 1 inside it; one cell
    // further the wall is on its rim.
    EXPECT_EQ(laid->front(), box(1, 0, 0, BoxSize::Wide));
}

}  // namespace
}  // namespace vantarel::rules
