/*
 * Works out where storage containers and their boxes go, on plain values and without storing
 * anything. When a container moves or turns, carry_held_box converts one held box at a time. For
 * tidying, tidying_target gives a cell for find_container_position to search around, and
 * tidying_order gives a sequence for lay_out_in_container to fill the container with. FloorIndex
 * only shortens the position search; the shared placement rules have the last word in both steps.
 */
#include "rules/storage_containers.hpp"

#include <algorithm>
#include <array>
#include <tuple>

namespace vantarel::rules {
namespace {

// One cabinet cell holds up to four boxes, one per shelf level.
constexpr std::int32_t kCabinetCells = 4;
// Must agree with the storage box area that container_rect gives, since the layout search takes
// its bounds from here.
constexpr std::int32_t kStorageBoxSide = 4;

// One factor is widened first, so the product is computed in 64 bits.
std::int64_t footprint_cells(const BoxPlacement& box) {
    const records::BoxExtent e = records::box_extent(box.size);
    return std::int64_t{e.width} * e.depth;
}

// In C++ the remainder of a negative number is negative or zero, hence the added 4: from 3 to 0
// gives -3, then 1, which is one turn onwards.
std::int32_t quarter_turns_between(std::int32_t from, std::int32_t to) { return ((to - from) % 4 + 4) % 4; }

// The room's taken cells and walled cell edges, so that a candidate area is judged from its own few cells
// and inner grid lines rather than from every item of the room. It only ever rules out an area that the
// container placement rule refuses; an area it lets through is still put to that rule.
class FloorIndex {
public:
    explicit FloorIndex(const TidyingFloor& floor)
        : width_(floor.room.width),
          depth_(floor.room.depth),
          taken_(cell_count(), false),
          vertical_(edge_count(), false),
          horizontal_(edge_count(), false) {
        for (const BoxPlacement& b : floor.staying) take(box_rect(b));
        for (const StorageContainerDto& c : floor.containers) take(container_rect(c));
        for (const PlanSegmentPlacement& s : floor.segments) {
            if (s.span < 1) continue;  // never stored; left to the rule itself
            const bool along_z = s.orientation == PlanSegmentOrientation::Vertical;
            const std::int64_t line = along_z ? s.grid_x : s.grid_z;
            const std::int64_t from = along_z ? s.grid_z : s.grid_x;
            const std::int64_t lines = along_z ? width_ : depth_;
            const std::int64_t extent = along_z ? depth_ : width_;
            // A line off the grid would index outside the edge vectors. The part of a segment that
            // sticks out along its length is clipped in the loop below.
            if (line < 0 || line > lines) continue;
            for (std::int64_t t = std::max<std::int64_t>(from, 0); t < std::min(from + s.span, extent); ++t)
                (along_z ? vertical_ : horizontal_)[edge(line, t, extent)] = true;
        }
    }

    // False only when the area, which lies inside the grid, covers a taken cell or a wall crosses it.
    bool may_hold(const FloorRect& a) const {
        // There is no bounds check here: the caller must have made sure that the area is inside
        // the room, as find_container_position does.
        for (std::int64_t x = a.x; x < a.x + a.width; ++x)
            for (std::int64_t z = a.z; z < a.z + a.depth; ++z)
                if (taken_[static_cast<std::size_t>(x * depth_ + z)]) return false;
        for (std::int64_t x = a.x + 1; x < a.x + a.width; ++x)
            for (std::int64_t z = a.z; z < a.z + a.depth; ++z)
                if (vertical_[edge(x, z, depth_)]) return false;
        for (std::int64_t z = a.z + 1; z < a.z + a.depth; ++z)
            for (std::int64_t x = a.x; x < a.x + a.width; ++x)
                if (horizontal_[edge(z, x, width_)]) return false;
        return true;
    }

private:
    std::size_t cell_count() const { return static_cast<std::size_t>(width_ * depth_); }
    // Lines 0..n across, unit steps 0..extent - 1 along each; sized for the longer side both ways.
    std::size_t edge_count() const {
        const std::int64_t side = std::max(width_, depth_);
        return static_cast<std::size_t>((side + 1) * side);
    }
    // Writers and readers must pass the same extent for an orientation, depth for vertical edges
    // and width for horizontal ones, or they address different bits.
    static std::size_t edge(std::int64_t line, std::int64_t step, std::int64_t extent) {
        return static_cast<std::size_t>(line * extent + step);
    }
    // Clips the rectangle to the room, so an item partly outside marks just its inner cells.
    void take(const FloorRect& r) {
        for (std::int64_t x = std::max<std::int64_t>(r.x, 0); x < std::min(r.x + r.width, width_); ++x)
            for (std::int64_t z = std::max<std::int64_t>(r.z, 0); z < std::min(r.z + r.depth, depth_); ++z)
                taken_[static_cast<std::size_t>(x * depth_ + z)] = true;
    }

    // The two sizes must stay declared before the vectors: members are initialised in declaration
    // order, and the vector sizes are computed from them.
    std::int64_t width_;
    std::int64_t depth_;
    std::vector<bool> taken_;
    std::vector<bool> vertical_;
    std::vector<bool> horizontal_;
};

}  // namespace

// Asks container_rect for the area, so the dimensions are defined in one place. The position plays
// no part, as only width and depth are read.
ContainerFootprint container_footprint(StorageContainerKind kind, std::int32_t rotation_quarter_turns) {
    StorageContainerDto shape;
    shape.kind = kind;
    shape.rotation_quarter_turns = rotation_quarter_turns;
    const FloorRect r = container_rect(shape);
    return {static_cast<std::int32_t>(r.width), static_cast<std::int32_t>(r.depth)};
}

BoxPlacement carry_held_box(const StorageContainerDto& before, const StorageContainerDto& after,
                            const BoxPlacement& box) {
    const ContainerFootprint area = container_footprint(before.kind, before.rotation_quarter_turns);
    const std::int32_t k = quarter_turns_between(before.rotation_quarter_turns, after.rotation_quarter_turns);
    const FloorRect own = box_rect(box);
    const std::int64_t w = own.width, d = own.depth;
    // Offset of the box's minimum corner from the container's, before the turn. The area and the
    // box's w and d are also those from before the turn.
    const std::int64_t u = std::int64_t{box.grid_x} - before.grid_x;
    const std::int64_t v = std::int64_t{box.grid_z} - before.grid_z;
    std::int64_t nu = u, nv = v;
    // Each case finds which corner of the box becomes its minimum corner. For a 4 x 1 cabinet with
    // a 1 x 1 box at offset (1, 0), one turn gives (1 - 0 - 1, 1) = (0, 1), two give (4 - 1 - 1,
    // 0) = (2, 0) and three give (0, 2).
    switch (k) {
    case 1:
        nu = area.depth - v - d;
        nv = u;
        break;
    case 2:
        nu = area.width - u - w;
        nv = area.depth - v - d;
        break;
    case 3:
        nu = v;
        nv = area.width - u - w;
        break;
    default: break;
    }
    BoxPlacement moved = box;
    moved.grid_x = static_cast<std::int32_t>(after.grid_x + nu);
    moved.grid_z = static_cast<std::int32_t>(after.grid_z + nv);
    moved.rotation_quarter_turns = (box.rotation_quarter_turns + k) % 4;
    return moved;
}

Cell tidying_target(std::span<const TidiedBox> boxes) {
    if (boxes.empty()) return {};
    std::int64_t sum_x = 0, sum_z = 0;
    for (const TidiedBox& b : boxes) {
        sum_x += b.placement.grid_x;
        sum_z += b.placement.grid_z;
    }
    // The count is made signed because dividing by the unsigned size would turn a negative sum
    // into a huge number. Positions 1, 2 and 5 give 8 / 3 = 2.
    const auto count = static_cast<std::int64_t>(boxes.size());
    return {static_cast<std::int32_t>(sum_x / count), static_cast<std::int32_t>(sum_z / count)};
}

// The layout is greedy and does not move a box once placed, so large boxes go first, while the
// free space is still in one piece.
std::vector<TidiedBox> tidying_order(std::span<const TidiedBox> boxes) {
    std::vector<TidiedBox> ordered(boxes.begin(), boxes.end());
    const auto key = [](const TidiedBox& b) {
        return std::tuple{footprint_cells(b.placement), box_height(b.placement), std::string_view(b.id)};
    };
    // The operands are swapped to sort in descending order. Using <= instead would break the
    // strict ordering that the sort requires.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const TidiedBox& a, const TidiedBox& b) { return key(b) < key(a); });
    return ordered;
}

std::optional<StorageContainerDto> find_container_position(const StorageContainerDto& container,
                                                           const TidyingFloor& floor, Cell target) {
    // Has to come before the reserve below, where a negative size would convert to an enormous
    // count.
    if (floor.room.width < 1 || floor.room.depth < 1) return std::nullopt;
    std::vector<Cell> cells;
    cells.reserve(static_cast<std::size_t>(floor.room.width) * static_cast<std::size_t>(floor.room.depth));
    for (std::int32_t x = 0; x < floor.room.width; ++x)
        for (std::int32_t z = 0; z < floor.room.depth; ++z) cells.push_back({x, z});
    std::sort(cells.begin(), cells.end(), [&](Cell a, Cell b) { return cell_search_order(a, b, target); });

    static constexpr std::array<std::int32_t, 2> kCabinetTurns{0, 1};
    // Rotations 2 and 3 cover the same cells as 0 and 1, so trying them would find nothing new.
    const std::span<const std::int32_t> turns(kCabinetTurns.data(),
                                              container.kind == StorageContainerKind::Cabinet ? 2 : 1);
    const FloorIndex index(floor);
    StorageContainerDto candidate = container;
    for (Cell cell : cells) {
        candidate.grid_x = cell.x;
        candidate.grid_z = cell.z;
        for (std::int32_t turn : turns) {
            candidate.rotation_quarter_turns = turn;
            const FloorRect area = container_rect(candidate);
            // Cells start at 0, so only the far sides can stick out. This also meets the
            // precondition of may_hold.
            if (area.x + area.width > floor.room.width || area.z + area.depth > floor.room.depth) continue;
            if (!index.may_hold(area)) continue;
            if (validate_container_placement(candidate, floor.room, floor.staying, floor.segments, floor.containers))
                return candidate;
        }
    }
    return std::nullopt;
}

Result<std::vector<BoxPlacement>> lay_out_in_container(const StorageContainerDto& container,
                                                       std::span<const TidiedBox> ordered, const TidyingFloor& floor) {
    // Grows with each box laid, so that later boxes are tested against earlier ones as well as
    // against those that stay.
    std::vector<BoxPlacement> occupied(floor.staying.begin(), floor.staying.end());
    const std::array<StorageContainerDto, 1> only_new{container};
    const auto fits = [&](const BoxPlacement& p) {
        return static_cast<bool>(validate_box_placement(p, floor.room, occupied, floor.segments, only_new));
    };
    std::vector<BoxPlacement> laid;
    laid.reserve(ordered.size());
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        BoxPlacement p = ordered[i].placement;
        std::optional<BoxPlacement> found;
        if (container.kind == StorageContainerKind::Cabinet) {
            // Box 5 gets slot 1 on level 1. The slot follows from the index alone: a box refused
            // there is not tried elsewhere, and the whole layout fails.
            const auto slot = static_cast<std::int32_t>(i % kCabinetCells);
            p.grid_y = static_cast<std::int32_t>(i / kCabinetCells);
            const bool along_z = container.rotation_quarter_turns % 2 != 0;
            p.grid_x = container.grid_x + (along_z ? 0 : slot);
            p.grid_z = container.grid_z + (along_z ? slot : 0);
            if (fits(p)) found = p;
        } else {
            const FloorRect own = box_rect(p);
            p.grid_y = 0;
            // The bounds keep the box within the container: width 2 allows dx from 0 to 2, and a
            // side above 4 allows no position at all. Everything goes on level 0.
            for (std::int64_t dz = 0; !found && dz <= kStorageBoxSide - own.depth; ++dz)
                for (std::int64_t dx = 0; !found && dx <= kStorageBoxSide - own.width; ++dx) {
                    p.grid_x = static_cast<std::int32_t>(container.grid_x + dx);
                    p.grid_z = static_cast<std::int32_t>(container.grid_z + dz);
                    if (fits(p)) found = p;
                }
        }
        if (!found) return fail(ErrorKind::CleanupCapacityExceeded);
        occupied.push_back(*found);
        laid.push_back(*found);
    }
    return laid;
}

}  // namespace vantarel::rules
