#pragma once
// Floor footprints of boxes and storage containers, the collision and support rules every placement
// passes, and the nearest-free-cell searches. Pure functions over lists the caller loaded in its own
// transaction; the same inputs always give the same answer and the same tie-breaks.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "error/result.hpp"
#include "records/commands/floor_plan.hpp"
#include "records/enums.hpp"

namespace vantarel::rules {

using records::BoxSize;
using records::PlanSegmentOrientation;
using records::StorageContainerDto;
using records::StorageContainerKind;

// Boxes end at or below this level: levels 0 to 4 can hold boxes.
inline constexpr std::int32_t kStackLimit = 5;

struct BoxPlacement {
    std::int32_t grid_x = 0;
    std::int32_t grid_y = 0;
    std::int32_t grid_z = 0;
    std::int32_t rotation_quarter_turns = 0;
    BoxSize size = BoxSize::Normal;
    friend bool operator==(const BoxPlacement&, const BoxPlacement&) = default;
};

struct PlanSegmentPlacement {
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;
    std::int32_t span = 1;
    PlanSegmentOrientation orientation = PlanSegmentOrientation::Horizontal;
    friend bool operator==(const PlanSegmentPlacement&, const PlanSegmentPlacement&) = default;
};

// A footprint on the floor: x in [x, x + width), z in [z, z + depth). 64-bit so that sums of 32-bit
// coordinates and extents never overflow.
struct FloorRect {
    std::int64_t x = 0;
    std::int64_t z = 0;
    std::int64_t width = 0;
    std::int64_t depth = 0;
    bool overlaps(const FloorRect& o) const {
        return x < o.x + o.width && o.x < x + width && z < o.z + o.depth && o.z < z + depth;
    }
    bool contains(std::int64_t cx, std::int64_t cz) const {
        return cx >= x && cx < x + width && cz >= z && cz < z + depth;
    }
};

FloorRect box_rect(const BoxPlacement& box);
// The longest side of any box's footprint at any rotation: a box overlapping a footprint starts fewer
// than this many cells before it on either axis.
inline constexpr std::int32_t kLongestBoxSide = [] {
    std::int32_t longest = 0;
    for (BoxSize size : {BoxSize::Normal, BoxSize::Wide, BoxSize::Deep, BoxSize::High, BoxSize::Large})
        longest = std::max({longest, records::box_extent(size).width, records::box_extent(size).depth});
    return longest;
}();
std::int32_t box_height(const BoxPlacement& box);
// Organiser box 4 x 4 at any rotation; cabinet 4 x 1, or 1 x 4 at an odd rotation.
FloorRect container_rect(const StorageContainerDto& container);

// Whether the container carries the box: a `normal` box on one of a cabinet's four shelves along its
// length, or any box standing on level 0 wholly inside an organiser box.
bool container_holds_box(const StorageContainerDto& container, const BoxPlacement& box);

// Whether a segment's line runs strictly through the inside of the footprint (border lines never do).
bool segment_crosses(const PlanSegmentPlacement& segment, const FloorRect& rect);

// --- Row columns -------------------------------------------------------------------------------------
// The column values of a `boxes` or `plan_segments` row as the storage layer read them; reading a column
// (and its Database failure) is the storage layer's job, the checks on the values are made here.
struct BoxRowColumns {
    std::optional<std::string> id;  // absent when the id column could not be read or was null
    std::string size_preset;
    std::int64_t grid_x = 0;
    std::int64_t grid_y = 0;
    std::int64_t grid_z = 0;
    std::int64_t rotation_quarter_turns = 0;
};

struct SegmentRowColumns {
    std::string orientation;
    std::int64_t grid_x = 0;
    std::int64_t grid_z = 0;
    std::int64_t span = 1;
};

// CorruptData for an unknown size or orientation text or an integer outside 32 bits.
Result<BoxPlacement> box_placement_from_row(const BoxRowColumns& row);
Result<PlanSegmentPlacement> segment_placement_from_row(const SegmentRowColumns& row);

// --- Checks ------------------------------------------------------------------------------------------
struct RoomSize {
    std::int32_t width = 0;
    std::int32_t depth = 0;
};

// Bounds, stack limit, other boxes, wall lines and support, in that order. `held` says a container
// carries the candidate, which then needs no box below it.
Result<void> check_box_fit(const BoxPlacement& candidate, RoomSize room, std::span<const BoxPlacement> boxes,
                           std::span<const PlanSegmentPlacement> segments, bool held);

// The container test first (none, exactly one that holds the box, or refused), then check_box_fit.
Result<void> validate_box_placement(const BoxPlacement& candidate, RoomSize room, std::span<const BoxPlacement> boxes,
                                    std::span<const PlanSegmentPlacement> segments,
                                    std::span<const StorageContainerDto> containers);

// Every failure is InvalidCabinetPlacement: rotation, bounds, any box under it, a wall line through it,
// another container overlapping it.
Result<void> validate_container_placement(const StorageContainerDto& container, RoomSize room,
                                          std::span<const BoxPlacement> boxes,
                                          std::span<const PlanSegmentPlacement> segments,
                                          std::span<const StorageContainerDto> other_containers);

// True when a box not carried by a container stands on the given box's top over its footprint.
bool has_boxes_on_top(const BoxPlacement& box, std::span<const BoxPlacement> others,
                      std::span<const StorageContainerDto> containers);

// --- Searches ----------------------------------------------------------------------------------------
struct Cell {
    std::int32_t x = 0;
    std::int32_t z = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// Nearer first (Manhattan), then smaller |dz|, then smaller |dx|, then smaller z, then smaller x.
bool cell_search_order(Cell a, Cell b, Cell target);

std::optional<BoxPlacement> find_free_grid_position(RoomSize room, std::span<const BoxPlacement> boxes,
                                                    std::span<const PlanSegmentPlacement> segments,
                                                    std::span<const StorageContainerDto> containers,
                                                    std::int32_t rotation_quarter_turns, BoxSize size, Cell target);

// Exactly `count` placements that do not overlap each other, or nothing.
std::optional<std::vector<BoxPlacement>> find_free_grid_positions(std::size_t count, RoomSize room,
                                                                  std::span<const BoxPlacement> boxes,
                                                                  std::span<const PlanSegmentPlacement> segments,
                                                                  std::span<const StorageContainerDto> containers,
                                                                  BoxSize size, Cell target);

}  // namespace vantarel::rules
