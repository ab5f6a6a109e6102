/*
 * Finds the few items near a candidate box through hash maps keyed by cell, then lets
 * validate_box_placement judge it against those alone. build files the segments and containers
 * once; each successful try_place adds the new box, so later candidates see it. The maps store
 * list positions, not items, so the caller must pass the same segments and containers in the same
 * order each time and append every accepted box before the next call. A separate parser reads
 * boundary segment ids.
 */
#include "rules/grid_occupancy.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

namespace vantarel::rules {
namespace {

// Clamps a 64-bit sum to the 32-bit key range instead of letting it wrap: 2147483647 + 1 stays
// 2147483647 rather than turning negative.
std::int32_t saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// An item covers several cells and would be found once for each. Without this test one container
// could reach the check several times and look like several containers, where the rule allows just
// one.
void add_once(std::vector<std::size_t>& out, std::size_t index) {
    if (std::find(out.begin(), out.end(), index) == out.end()) out.push_back(index);
}

}  // namespace

std::size_t GridOccupancy::Hash::operator()(const Key3& k) const noexcept {
    // The casts through unsigned 32 bits keep a negative coordinate from spreading its sign into
    // the upper half. The last shift folds high bits into the low ones.
    std::uint64_t h = static_cast<std::uint32_t>(k.x);
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(k.y);
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(k.z);
    return static_cast<std::size_t>(h ^ (h >> 29));
}

std::size_t GridOccupancy::Hash::operator()(const Key2& k) const noexcept {
    std::uint64_t h = (std::uint64_t{static_cast<std::uint32_t>(k.x)} << 32) | static_cast<std::uint32_t>(k.z);
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

GridOccupancy GridOccupancy::build(std::span<const PlanSegmentPlacement> segments,
                                   std::span<const StorageContainerDto> containers) {
    GridOccupancy index;
    index.segment_points_.reserve(segments.size());  // most segments are one cell long
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const PlanSegmentPlacement& s = segments[i];
        // A segment is filed under the start point of each of its one-cell pieces: horizontal at
        // (2,5) with span 3 gives (2,5), (3,5) and (4,5), not its end (5,5). A line that crosses a
        // footprint still has a piece starting within the range try_place searches. A span of zero
        // or less files nothing.
        for (std::int64_t k = 0; k < s.span; ++k) {
            const Key2 point = s.orientation == PlanSegmentOrientation::Horizontal
                                   ? Key2{saturate(s.grid_x + k), s.grid_z}
                                   : Key2{s.grid_x, saturate(s.grid_z + k)};
            index.segment_points_[point].push_back(i);
        }
    }
    // Each cell keeps a list, so where containers share a cell all of them reach the check.
    for (std::size_t i = 0; i < containers.size(); ++i) {
        const FloorRect r = container_rect(containers[i]);
        for (std::int64_t x = r.x; x < r.x + r.width; ++x)
            for (std::int64_t z = r.z; z < r.z + r.depth; ++z)
                index.container_cells_[Key2{saturate(x), saturate(z)}].push_back(i);
    }
    return index;
}

// A refused candidate leaves the index unchanged, so the caller can go on with the next one.
Result<void> GridOccupancy::try_place(const BoxPlacement& candidate, RoomSize room,
                                      std::span<const BoxPlacement> accepted,
                                      std::span<const PlanSegmentPlacement> segments,
                                      std::span<const StorageContainerDto> containers) {
    const FloorRect r = box_rect(candidate);
    const std::int64_t y0 = candidate.grid_y, y1 = y0 + box_height(candidate);

    std::vector<std::size_t> box_ids, container_ids, segment_ids;
    // The search starts one level below the candidate, because the box that supports it must be
    // among the neighbours. A box at level 2 with height 1 looks at levels 1 and 2. The lower
    // bound stops at the 32-bit minimum.
    if (!box_cells_.empty())
        for (std::int64_t x = r.x; x < r.x + r.width; ++x)
            for (std::int64_t z = r.z; z < r.z + r.depth; ++z)
                for (std::int64_t y = std::max<std::int64_t>(y0 - 1, std::numeric_limits<std::int32_t>::min()); y < y1;
                     ++y)
                    if (auto it = box_cells_.find({saturate(x), saturate(y), saturate(z)}); it != box_cells_.end())
                        add_once(box_ids, it->second);
    if (!container_cells_.empty())
        for (std::int64_t x = r.x; x < r.x + r.width; ++x)
            for (std::int64_t z = r.z; z < r.z + r.depth; ++z)
                if (auto it = container_cells_.find({saturate(x), saturate(z)}); it != container_cells_.end())
                    for (std::size_t i : it->second) add_once(container_ids, i);
    // The far edges are included: segments that only touch the border are collected and the check
    // discards them.
    if (!segment_points_.empty())
        for (std::int64_t x = r.x; x <= r.x + r.width; ++x)
            for (std::int64_t z = r.z; z <= r.z + r.depth; ++z)
                if (auto it = segment_points_.find({saturate(x), saturate(z)}); it != segment_points_.end())
                    for (std::size_t i : it->second) add_once(segment_ids, i);

    std::vector<BoxPlacement> near_boxes;
    std::vector<PlanSegmentPlacement> near_segments;
    std::vector<StorageContainerDto> near_containers;
    for (std::size_t i : box_ids) near_boxes.push_back(accepted[i]);
    for (std::size_t i : segment_ids) near_segments.push_back(segments[i]);
    for (std::size_t i : container_ids) near_containers.push_back(containers[i]);

    if (auto verdict = validate_box_placement(candidate, room, near_boxes, near_segments, near_containers); !verdict)
        return verdict;
    // accepted.size() is the position the candidate will have once the caller appends it: with
    // three boxes accepted, its cells store 3. Recording comes after the verdict so that refused
    // boxes never block later ones.
    for (std::int64_t x = r.x; x < r.x + r.width; ++x)
        for (std::int64_t z = r.z; z < r.z + r.depth; ++z)
            for (std::int64_t y = y0; y < y1; ++y)
                box_cells_[{saturate(x), saturate(y), saturate(z)}] = accepted.size();
    return {};
}

// "r1:boundary:north:-3" gives room "r1", side north, index -3. The room is the text before the
// first marker and must not be empty; a further colon after the number is refused.
std::optional<BoundarySegmentId> parse_boundary_segment_id(std::string_view id) {
    constexpr std::string_view marker = ":boundary:";
    const std::size_t at = id.find(marker);
    if (at == std::string_view::npos || at == 0) return std::nullopt;
    const std::string_view rest = id.substr(at + marker.size());
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    auto side = json::from_wire_name<records::BoundaryWallSide>(rest.substr(0, colon));
    if (!side) return std::nullopt;
    std::string_view number = rest.substr(colon + 1);
    if (number.find(':') != std::string_view::npos) return std::nullopt;
    // The sign is taken off by hand because from_chars accepts no sign for an unsigned number. A
    // lone sign leaves no digits and a second sign is not a digit, so both are refused below.
    bool negative = false;
    if (!number.empty() && (number.front() == '+' || number.front() == '-')) {
        negative = number.front() == '-';
        number.remove_prefix(1);
    }
    if (number.empty() || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), magnitude);
    if (ec != std::errc() || end != number.data() + number.size()) return std::nullopt;
    // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
    const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
    if (magnitude > static_cast<std::uint64_t>(limit)) return std::nullopt;
    const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return BoundarySegmentId{std::string(id.substr(0, at)), *side, static_cast<std::int32_t>(value)};
}

}  // namespace vantarel::rules
