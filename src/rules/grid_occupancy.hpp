#pragma once
// An index of a room's cells for checking many placements in a row: each check looks only at the boxes,
// wall segments and containers near the candidate, so its cost does not grow with the room's contents.
// Built and used by one operation (world activation, package validation) and then dropped.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rules/footprint.hpp"

namespace vantarel::rules {

class GridOccupancy {
public:
    // Indices refer to positions in the given lists, which the caller keeps and passes to try_place.
    static GridOccupancy build(std::span<const PlanSegmentPlacement> segments,
                               std::span<const StorageContainerDto> containers);

    // The placement check against the nearby items only. On success the candidate's cells are recorded
    // under index accepted.size(); the caller then appends the candidate to `accepted`.
    Result<void> try_place(const BoxPlacement& candidate, RoomSize room, std::span<const BoxPlacement> accepted,
                           std::span<const PlanSegmentPlacement> segments,
                           std::span<const StorageContainerDto> containers);

private:
    struct Key3 {
        std::int32_t x, y, z;
        friend bool operator==(const Key3&, const Key3&) = default;
    };
    struct Key2 {
        std::int32_t x, z;
        friend bool operator==(const Key2&, const Key2&) = default;
    };
    struct Hash {
        std::size_t operator()(const Key3& k) const noexcept;
        std::size_t operator()(const Key2& k) const noexcept;
    };
    std::unordered_map<Key3, std::size_t, Hash> box_cells_;
    std::unordered_map<Key2, std::vector<std::size_t>, Hash> segment_points_;
    std::unordered_map<Key2, std::vector<std::size_t>, Hash> container_cells_;
};

struct BoundarySegmentId {
    std::string room_id;
    records::BoundaryWallSide side = records::BoundaryWallSide::North;
    std::int32_t index = 0;
    friend bool operator==(const BoundarySegmentId&, const BoundarySegmentId&) = default;
};

// Reads "<room>:boundary:<north|south|west|east>:<i32>"; anything else reads as nothing.
std::optional<BoundarySegmentId> parse_boundary_segment_id(std::string_view id);

}  // namespace vantarel::rules
