/*
 * Checks an occupancy index that judges box placements one after another, remembering those it
 * accepts, and the parser for boundary segment ids. The index is built once from segments and
 * containers, then queried through a helper that keeps the list of accepted boxes in step with it.
 * Because of that, the order of the calls within a test matters: later expectations rely on boxes
 * placed earlier.
 */
#include "rules/grid_occupancy.hpp"

#include <gtest/gtest.h>

namespace vantarel::rules {
namespace {

using records::BoundaryWallSide;
using records::BoxSize;

// Tries the candidate against the boxes accepted so far and appends it only on success, so the
// list and the index describe the same boxes. Segments and containers must be the ones the index
// was built from.
std::optional<ErrorKind> place(GridOccupancy& index, std::vector<BoxPlacement>& accepted, BoxPlacement candidate,
                               std::span<const PlanSegmentPlacement> segments = {},
                               std::span<const StorageContainerDto> containers = {}) {
    auto r = index.try_place(candidate, {10, 10}, accepted, segments, containers);
    if (!r) return r.error().kind();
    accepted.push_back(candidate);
    return std::nullopt;
}

TEST(GridOccupancy, RecordsAcceptedBoxesAndSupports) {
    GridOccupancy index = GridOccupancy::build({}, {});
    std::vector<BoxPlacement> accepted;
    EXPECT_EQ(place(index, accepted, {9, 0, 9, 0, BoxSize::Normal}), std::nullopt);
    EXPECT_EQ(place(index, accepted, {9, 0, 9, 0, BoxSize::Normal}), ErrorKind::PositionOccupied);
    EXPECT_EQ(place(index, accepted, {9, 1, 9, 0, BoxSize::Normal}), std::nullopt);
    EXPECT_EQ(place(index, accepted, {3, 1, 3, 0, BoxSize::Normal}), ErrorKind::InvalidSupport);
    // A refusal leaves nothing behind: the same cells are judged afresh.
    EXPECT_EQ(place(index, accepted, {3, 0, 3, 0, BoxSize::Normal}), std::nullopt);
    // Turned once, the large box still reaches row 1 and level 1, so the next candidate at (0, 1,
    // 1) lies inside it.
    EXPECT_EQ(place(index, accepted, {0, 0, 0, 1, BoxSize::Large}), std::nullopt);
    EXPECT_EQ(place(index, accepted, {0, 1, 1, 0, BoxSize::Normal}), ErrorKind::PositionOccupied);
    EXPECT_EQ(place(index, accepted, {9, 0, 0, 0, BoxSize::Wide}), ErrorKind::InvalidPosition);
    // 4 + 2 = 6 exceeds the five levels. Nothing stands beneath this box either, so the height
    // limit is reported ahead of missing support.
    EXPECT_EQ(place(index, accepted, {5, 4, 5, 0, BoxSize::High}), ErrorKind::StackTooHigh);
}

TEST(GridOccupancy, SegmentsAndContainersNearTheFootprint) {
    // The first segment runs along x = 3 for rows 0 and 1 and splits a wide box at column 2. A
    // wide box at column 4 ends at x = 6, where the second segment only touches its border.
    const std::vector<PlanSegmentPlacement> segments{{3, 0, 2, PlanSegmentOrientation::Vertical},
                                                     {6, 0, 1, PlanSegmentOrientation::Vertical}};
    StorageContainerDto cabinet;
    cabinet.kind = StorageContainerKind::Cabinet;
    cabinet.grid_x = 0;
    cabinet.grid_z = 5;
    const std::vector<StorageContainerDto> containers{cabinet};
    GridOccupancy index = GridOccupancy::build(segments, containers);
    std::vector<BoxPlacement> accepted;
    EXPECT_EQ(place(index, accepted, {2, 0, 0, 0, BoxSize::Wide}, segments, containers), ErrorKind::PlanIntersectsBox);
    EXPECT_EQ(place(index, accepted, {4, 0, 0, 0, BoxSize::Wide}, segments, containers), std::nullopt)
        << "segments on the border do not refuse";
    EXPECT_EQ(place(index, accepted, {1, 2, 5, 0, BoxSize::Normal}, segments, containers), std::nullopt)
        << "a cabinet shelf needs nothing below";
    EXPECT_EQ(place(index, accepted, {2, 4, 5, 0, BoxSize::Normal}, segments, containers),
              ErrorKind::InvalidCabinetPlacement);
}

// The part before the marker may itself contain colons, as in "r:1", but a second marker is
// rejected. The index takes one optional sign and must fit in 32 bits.
TEST(GridOccupancy, BoundarySegmentIds) {
    EXPECT_EQ(parse_boundary_segment_id("a:boundary:north:3"), (BoundarySegmentId{"a", BoundaryWallSide::North, 3}));
    EXPECT_EQ(parse_boundary_segment_id("r:1:boundary:east:-2"),
              (BoundarySegmentId{"r:1", BoundaryWallSide::East, -2}));
    EXPECT_EQ(parse_boundary_segment_id("a:boundary:west:+7")->index, 7);
    // The minimum is written as a subtraction because 2147483648 doesn't fit in a 32-bit int, so
    // negating that literal would give a wider type.
    EXPECT_EQ(parse_boundary_segment_id("a:boundary:south:-2147483648")->index, -2147483647 - 1);
    for (const char* bad :
         {":boundary:north:3", "a:boundary:North:3", "a:boundary:up:3", "a:boundary:north:", "a:boundary:north:-",
          "a:boundary:north:1:2", "a:boundary:north:2147483648", "a:boundary:north", "a:boundary:x:boundary:north:1",
          "a:boundary:north: 1", "a:boundary:north:+-1"})
        EXPECT_EQ(parse_boundary_segment_id(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace vantarel::rules
