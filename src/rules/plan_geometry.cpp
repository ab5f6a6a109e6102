/*
 * Turns segments into text keys of one-metre edges and tests them against the grid, boxes and
 * containers. Two segments share an edge when their key lists share an entry, so callers can
 * compare sets instead of geometry. The placement check runs its tests from grid to containers and
 * returns at the first failure; the crossing tests reduce both kinds of object to a floor
 * rectangle and share one routine.
 */
#include "rules/plan_geometry.hpp"

#include <cstdint>
#include <limits>

#include "json/describe.hpp"

namespace vantarel::rules {

std::string edge_key(std::int32_t grid_x, std::int32_t grid_z, PlanSegmentOrientation orientation) {
    std::string key = std::to_string(grid_x);
    key += ':';
    key += std::to_string(grid_z);
    key += ':';
    key += json::wire_name(orientation);
    return key;
}

std::vector<std::string> covered_edge_keys(const PlanSegmentPlacement& segment) {
    std::vector<std::string> keys;
    if (segment.span < 1) return keys;
    keys.reserve(static_cast<std::size_t>(segment.span));
    const bool horizontal = segment.orientation == PlanSegmentOrientation::Horizontal;
    // Only the coordinate along the segment moves: vertical from (4, 2) with span 3 gives
    // 4:2:vertical, 4:3:vertical and 4:4:vertical.
    for (std::int64_t i = 0; i < segment.span; ++i) {
        // A stored coordinate near the 32-bit limit must not wrap into an edge at the far side.
        const std::int64_t x = std::int64_t{segment.grid_x} + (horizontal ? i : 0);
        const std::int64_t z = std::int64_t{segment.grid_z} + (horizontal ? 0 : i);
        // Coordinates only grow along the segment, so once one passes the limit the rest would
        // too; the keys gathered so far are kept.
        if (x > std::numeric_limits<std::int32_t>::max() || z > std::numeric_limits<std::int32_t>::max()) break;
        keys.push_back(edge_key(static_cast<std::int32_t>(x), static_cast<std::int32_t>(z), segment.orientation));
    }
    return keys;
}

EdgeKeySet occupied_edge_keys(std::span<const PlanSegmentPlacement> segments) {
    EdgeKeySet keys;
    for (const PlanSegmentPlacement& segment : segments)
        for (std::string& key : covered_edge_keys(segment)) keys.insert(std::move(key));
    return keys;
}

bool footprint_in_grid(const PlanSegmentPlacement& segment, std::int32_t width, std::int32_t depth) {
    if (segment.span < 1 || segment.grid_x < 0 || segment.grid_z < 0) return false;
    // With width 10, a horizontal span of 3 from x 7 ends on the outer line at 10 and fits, while
    // a span of 4 does not. A vertical segment may stand on x 10 itself.
    const std::int64_t x = segment.grid_x, z = segment.grid_z, span = segment.span;
    if (segment.orientation == PlanSegmentOrientation::Horizontal) return x + span <= width && z <= depth;
    return x <= width && z + span <= depth;
}

bool footprint_crosses_box(const PlanSegmentPlacement& segment, const BoxPlacement& box) {
    return segment_crosses(segment, box_rect(box));
}

bool footprint_crosses_container(const PlanSegmentPlacement& segment, const StorageContainerDto& container) {
    return segment_crosses(segment, container_rect(container));
}

Result<void> check_segment_place(const PlanSegmentPlacement& segment, RoomSize room,
                                 std::span<const BoxPlacement> boxes, std::span<const StorageContainerDto> containers) {
    if (!footprint_in_grid(segment, room.width, room.depth)) return Unexpected(CoreError(ErrorKind::InvalidPosition));
    for (const BoxPlacement& box : boxes)
        if (footprint_crosses_box(segment, box)) return Unexpected(CoreError(ErrorKind::PlanIntersectsBox));
    for (const StorageContainerDto& container : containers)
        if (footprint_crosses_container(segment, container))
            return Unexpected(CoreError(ErrorKind::InvalidCabinetPlacement));
    return {};
}

}  // namespace vantarel::rules
