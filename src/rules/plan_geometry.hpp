#pragma once
// The geometry of plan segments on the grid's cell edges: which edges a segment covers, whether it stays
// inside the grid and whether it cuts through a box or a storage container. Pure functions; the storage
// side loads the rows and decodes them into placements (rules/footprint.hpp) first.
//
// Coordinates are grid vertices: (0, 0) is the north-west corner, x grows east and z south. A horizontal
// segment runs from (x, z) to (x + span, z), a vertical one from (x, z) to (x, z + span). Its faces are
// named by records::DoorSide: negative looks toward smaller z (horizontal) or smaller x (vertical).

#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "error/result.hpp"
#include "records/enums.hpp"
#include "rules/footprint.hpp"

namespace vantarel::rules {

// "x:z:orientation" names one one-metre edge, e.g. "12:7:horizontal"; the integers in plain decimal.
std::string edge_key(std::int32_t grid_x, std::int32_t grid_z, PlanSegmentOrientation orientation);

using EdgeKeySet = std::unordered_set<std::string>;

// The keys of the edges a segment covers, first vertex first; a span below 1 covers nothing.
std::vector<std::string> covered_edge_keys(const PlanSegmentPlacement& segment);

// Every edge the given segments cover.
EdgeKeySet occupied_edge_keys(std::span<const PlanSegmentPlacement> segments);

// A span of at least 1 and every vertex within 0..width along x and 0..depth along z: a segment may lie
// on the outer grid lines but not stick out of the grid.
bool footprint_in_grid(const PlanSegmentPlacement& segment, std::int32_t width, std::int32_t depth);

// Whether the segment's line passes strictly inside the box's floor footprint (any stack level) and its
// length overlaps it. A segment along the footprint's border does not cross it.
bool footprint_crosses_box(const PlanSegmentPlacement& segment, const BoxPlacement& box);

// The same test against a storage container's floor footprint.
bool footprint_crosses_container(const PlanSegmentPlacement& segment, const StorageContainerDto& container);

// The place test of a drawn or moved segment, in this order: the grid (InvalidPosition), every box
// (PlanIntersectsBox), every storage container (InvalidCabinetPlacement). Edges held by other segments
// are the caller's test, since drawing and moving count different segments.
Result<void> check_segment_place(const PlanSegmentPlacement& segment, RoomSize room,
                                 std::span<const BoxPlacement> boxes, std::span<const StorageContainerDto> containers);

}  // namespace vantarel::rules
