/*
 * Decides where boxes and storage containers may stand on a room's grid. Stored rows are first
 * narrowed to placements; each placement then becomes a floor rectangle plus a range of levels,
 * which is tested against the room, other boxes, plan segments and containers. The searches for
 * free places run the same tests over the cells in order of distance from a target. No state is
 * kept, so the caller must pass current lists, and must leave the item being validated out of them
 * or it collides with itself.
 */
#include "rules/footprint.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <tuple>

#include "json/describe.hpp"

namespace vantarel::rules {
namespace {

bool fits_i32(std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// A stored value outside 32 bits is reported as corrupt data; a bare cast would turn 2147483648
// into a negative position.
Result<std::int32_t> narrow_column(std::int64_t v) {
    if (!fits_i32(v)) return Unexpected(CoreError(ErrorKind::CorruptData));
    return static_cast<std::int32_t>(v);
}

// Both ranges exclude their upper end, so a box at level 0 with height 2 covers levels 0 and 1 and
// does not clash with one at level 2. The sums are 64-bit so that a level near the 32-bit limit
// cannot overflow.
bool levels_overlap(const BoxPlacement& a, const BoxPlacement& b) {
    const std::int64_t a0 = a.grid_y, a1 = a0 + box_height(a);
    const std::int64_t b0 = b.grid_y, b1 = b0 + box_height(b);
    return a0 < b1 && b0 < a1;
}

// Needs a room at least one cell wide and deep, which both searches check first: a negative size
// would become a huge reservation.
std::vector<Cell> cells_in_search_order(RoomSize room, Cell target) {
    std::vector<Cell> cells;
    cells.reserve(static_cast<std::size_t>(room.width) * static_cast<std::size_t>(room.depth));
    for (std::int32_t x = 0; x < room.width; ++x)
        for (std::int32_t z = 0; z < room.depth; ++z) cells.push_back({x, z});
    std::sort(cells.begin(), cells.end(), [&](Cell a, Cell b) { return cell_search_order(a, b, target); });
    return cells;
}

bool overlaps_any_container(const BoxPlacement& box, std::span<const StorageContainerDto> containers) {
    const FloorRect r = box_rect(box);
    return std::any_of(containers.begin(), containers.end(),
                       [&](const StorageContainerDto& c) { return container_rect(c).overlaps(r); });
}

}  // namespace

FloorRect box_rect(const BoxPlacement& box) {
    const records::BoxExtent e = records::turned_box_extent(box.size, box.rotation_quarter_turns);
    return {box.grid_x, box.grid_z, e.width, e.depth};
}

std::int32_t box_height(const BoxPlacement& box) { return records::box_extent(box.size).height; }

// A Box container is square, so its turns change nothing. The other kind is 4 by 1 and becomes 1
// by 4 on odd turns; comparing the remainder with 0 also works for negative turns.
FloorRect container_rect(const StorageContainerDto& c) {
    if (c.kind == StorageContainerKind::Box) return {c.grid_x, c.grid_z, 4, 4};
    if (c.rotation_quarter_turns % 2 != 0) return {c.grid_x, c.grid_z, 1, 4};
    return {c.grid_x, c.grid_z, 4, 1};
}

// A cabinet takes Normal boxes on levels 0 to 3, at one of the four cells along its length. A Box
// container takes boxes on level 0 whose whole footprint is inside its 4 by 4 area: at offset 2 a
// width of 2 fits (2 + 2 = 4), at offset 3 it does not.
bool container_holds_box(const StorageContainerDto& c, const BoxPlacement& b) {
    const std::int64_t dx = std::int64_t{b.grid_x} - c.grid_x;
    const std::int64_t dz = std::int64_t{b.grid_z} - c.grid_z;
    if (c.kind == StorageContainerKind::Cabinet) {
        if (b.size != BoxSize::Normal || b.grid_y < 0 || b.grid_y > 3) return false;
        if (c.rotation_quarter_turns % 2 == 0) return dz == 0 && dx >= 0 && dx <= 3;
        return dx == 0 && dz >= 0 && dz <= 3;
    }
    const FloorRect r = box_rect(b);
    return b.grid_y == 0 && dx >= 0 && dz >= 0 && dx + r.width <= 4 && dz + r.depth <= 4;
}

// The comparisons are strict, so a segment along an edge, or one that just reaches it, does not
// cross. For a rectangle from 2 to 4 on both axes, a horizontal segment at z = 3 starting at x = 0
// touches with span 2 and crosses with span 3. A footprint one cell deep has no whole z strictly
// inside it, so horizontal segments never cross it.
bool segment_crosses(const PlanSegmentPlacement& s, const FloorRect& r) {
    const std::int64_t sx = s.grid_x, sz = s.grid_z, span = s.span;
    if (s.orientation == PlanSegmentOrientation::Horizontal)
        return r.z < sz && sz < r.z + r.depth && sx < r.x + r.width && sx + span > r.x;
    return r.x < sx && sx < r.x + r.width && sz < r.z + r.depth && sz + span > r.z;
}

Result<BoxPlacement> box_placement_from_row(const BoxRowColumns& row) {
    auto size = json::from_wire_name<BoxSize>(row.size_preset);
    if (!size) return Unexpected(CoreError(ErrorKind::CorruptData));
    BoxPlacement p;
    p.size = *size;
    // Pairs each column with its destination so that all four get the same range check.
    for (auto [value, out] :
         {std::pair{row.grid_x, &p.grid_x}, std::pair{row.grid_y, &p.grid_y}, std::pair{row.grid_z, &p.grid_z},
          std::pair{row.rotation_quarter_turns, &p.rotation_quarter_turns}}) {
        auto narrowed = narrow_column(value);
        if (!narrowed) return Unexpected(std::move(narrowed).error());
        *out = *narrowed;
    }
    return p;
}

Result<PlanSegmentPlacement> segment_placement_from_row(const SegmentRowColumns& row) {
    if (!fits_i32(row.grid_x) || !fits_i32(row.grid_z)) return Unexpected(CoreError(ErrorKind::CorruptData));
    auto orientation = json::from_wire_name<PlanSegmentOrientation>(row.orientation);
    if (!orientation || !fits_i32(row.span)) return Unexpected(CoreError(ErrorKind::CorruptData));
    return PlanSegmentPlacement{static_cast<std::int32_t>(row.grid_x), static_cast<std::int32_t>(row.grid_z),
                                static_cast<std::int32_t>(row.span), *orientation};
}

// The order of the checks decides which error is reported when several apply: room, height, other
// boxes, segments, support. `held` waives only the last.
Result<void> check_box_fit(const BoxPlacement& c, RoomSize room, std::span<const BoxPlacement> boxes,
                           std::span<const PlanSegmentPlacement> segments, bool held) {
    const FloorRect r = box_rect(c);
    if (c.grid_x < 0 || c.grid_y < 0 || c.grid_z < 0 || r.x + r.width > room.width || r.z + r.depth > room.depth)
        return Unexpected(CoreError(ErrorKind::InvalidPosition));
    if (std::int64_t{c.grid_y} + box_height(c) > kStackLimit) return Unexpected(CoreError(ErrorKind::StackTooHigh));
    for (const BoxPlacement& b : boxes)
        if (box_rect(b).overlaps(r) && levels_overlap(b, c)) return Unexpected(CoreError(ErrorKind::PositionOccupied));
    for (const PlanSegmentPlacement& s : segments)
        if (segment_crosses(s, r)) return Unexpected(CoreError(ErrorKind::PlanIntersectsBox));
    if (c.grid_y == 0 || held) return {};
    for (std::int64_t x = r.x; x < r.x + r.width; ++x)
        for (std::int64_t z = r.z; z < r.z + r.depth; ++z) {
            // Every cell of the footprint needs a box beneath it, though different cells may rest
            // on different boxes. Overlapping levels were refused above, so in effect a supporting
            // top must equal the candidate's level: a box at level 0 with height 1 supports level
            // 1, not level 2.
            const bool supported = std::any_of(boxes.begin(), boxes.end(), [&](const BoxPlacement& b) {
                return box_rect(b).contains(x, z) && b.grid_y < c.grid_y &&
                       c.grid_y <= std::int64_t{b.grid_y} + box_height(b);
            });
            if (!supported) return Unexpected(CoreError(ErrorKind::InvalidSupport));
        }
    return {};
}

Result<void> validate_box_placement(const BoxPlacement& candidate, RoomSize room, std::span<const BoxPlacement> boxes,
                                    std::span<const PlanSegmentPlacement> segments,
                                    std::span<const StorageContainerDto> containers) {
    const FloorRect r = box_rect(candidate);
    const StorageContainerDto* found = nullptr;
    for (const StorageContainerDto& c : containers) {
        if (!container_rect(c).overlaps(r)) continue;
        // A box may belong to one container at most, so a second overlap is refused whether or not
        // either container could hold the box.
        if (found) return Unexpected(CoreError(ErrorKind::InvalidCabinetPlacement));
        found = &c;
    }
    if (!found) return check_box_fit(candidate, room, boxes, segments, false);
    if (!container_holds_box(*found, candidate)) return Unexpected(CoreError(ErrorKind::InvalidCabinetPlacement));
    // The container replaces the support from below, so a cabinet box may sit at level 3 with
    // nothing under it; all other checks still apply.
    return check_box_fit(candidate, room, boxes, segments, true);
}

Result<void> validate_container_placement(const StorageContainerDto& container, RoomSize room,
                                          std::span<const BoxPlacement> boxes,
                                          std::span<const PlanSegmentPlacement> segments,
                                          std::span<const StorageContainerDto> other_containers) {
    const auto refuse = [] { return Unexpected(CoreError(ErrorKind::InvalidCabinetPlacement)); };
    const FloorRect r = container_rect(container);
    if (container.rotation_quarter_turns < 0 || container.rotation_quarter_turns > 3) return refuse();
    if (r.x < 0 || r.z < 0 || r.x + r.width > room.width || r.z + r.depth > room.depth) return refuse();
    // Levels are not compared: a box at any height above the container's floor area blocks it.
    for (const BoxPlacement& b : boxes)
        if (box_rect(b).overlaps(r)) return refuse();
    for (const PlanSegmentPlacement& s : segments)
        if (segment_crosses(s, r)) return refuse();
    for (const StorageContainerDto& other : other_containers)
        if (container_rect(other).overlaps(r)) return refuse();
    return {};
}

// Looks one layer up: a box counts when its level equals this one's top, for example level 3 above
// a box at level 1 with height 2. Boxes that fit a container are skipped, since the container
// carries them.
bool has_boxes_on_top(const BoxPlacement& box, std::span<const BoxPlacement> others,
                      std::span<const StorageContainerDto> containers) {
    const FloorRect r = box_rect(box);
    const std::int64_t top = std::int64_t{box.grid_y} + box_height(box);
    for (const BoxPlacement& other : others) {
        const bool carried = std::any_of(containers.begin(), containers.end(),
                                         [&](const StorageContainerDto& c) { return container_holds_box(c, other); });
        if (!carried && other.grid_y == top && box_rect(other).overlaps(r)) return true;
    }
    return false;
}

// Nearest by |dx| + |dz| comes first, and ties prefer the target's own row. Around (2, 2) the
// order begins (2, 2), (1, 2), (3, 2), (2, 1). Ending the key with z and x leaves no two different
// cells equal, so the sorted order is fixed.
bool cell_search_order(Cell a, Cell b, Cell t) {
    const auto key = [&](Cell c) {
        const std::int64_t dx = std::llabs(std::int64_t{c.x} - t.x);
        const std::int64_t dz = std::llabs(std::int64_t{c.z} - t.z);
        return std::tuple{dx + dz, dz, dx, c.z, c.x};
    };
    return key(a) < key(b);
}

std::optional<BoxPlacement> find_free_grid_position(RoomSize room, std::span<const BoxPlacement> boxes,
                                                    std::span<const PlanSegmentPlacement> segments,
                                                    std::span<const StorageContainerDto> containers,
                                                    std::int32_t rotation_quarter_turns, BoxSize size, Cell target) {
    if (room.width < 1 || room.depth < 1) return std::nullopt;
    for (Cell cell : cells_in_search_order(room, target)) {
        const BoxPlacement candidate{cell.x, 0, cell.z, rotation_quarter_turns, size};
        // Validation alone would accept a cell inside a container that can hold the box; this
        // keeps the search to open floor.
        if (overlaps_any_container(candidate, containers)) continue;
        if (validate_box_placement(candidate, room, boxes, segments, containers)) return candidate;
    }
    return std::nullopt;
}

// Gives all `count` places or none. Zero succeeds with an empty list even for an empty room,
// because that test comes first.
std::optional<std::vector<BoxPlacement>> find_free_grid_positions(std::size_t count, RoomSize room,
                                                                  std::span<const BoxPlacement> boxes,
                                                                  std::span<const PlanSegmentPlacement> segments,
                                                                  std::span<const StorageContainerDto> containers,
                                                                  BoxSize size, Cell target) {
    std::vector<BoxPlacement> result;
    if (count == 0) return result;
    if (room.width < 1 || room.depth < 1) return std::nullopt;
    std::vector<BoxPlacement> occupied(boxes.begin(), boxes.end());
    for (Cell cell : cells_in_search_order(room, target)) {
        const BoxPlacement candidate{cell.x, 0, cell.z, 0, size};
        if (overlaps_any_container(candidate, containers)) continue;
        // Containers were ruled out just above, so the fit check is enough here.
        if (!check_box_fit(candidate, room, occupied, segments, false)) continue;
        result.push_back(candidate);
        // Later cells must see this box as taken, or two results could overlap.
        occupied.push_back(candidate);
        if (result.size() == count) return result;
    }
    return std::nullopt;
}

}  // namespace vantarel::rules
