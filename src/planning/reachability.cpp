/*
 * Checks a planned world by flooding it from one start cell and then testing that everything a
 * visitor needs was reached. Wall segments become per-cell side flags, boxes and cabinets become
 * blocked cells, and the flood fills a visited grid from these. Room doors, cabinet access cells
 * and box surroundings are then looked up in that grid, and the first miss refuses the plan with
 * the same error as an invalid size.
 */
#include <deque>
#include <unordered_set>

#include "planning/folder_world.hpp"

namespace vantarel::planning {

Result<void> check_folder_world_reachable(const PlannedFolderWorld& w) {
    const std::int32_t width = w.grid_width, depth = w.grid_depth;
    const auto refuse = [] { return Unexpected(CoreError(ErrorKind::FolderWorldTooLarge)); };
    if (width < 1 || depth < 1) return refuse();

    // Walls between neighbouring cells: per cell, whether its east and its south side is walled.
    const auto cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(depth);
    std::vector<std::uint8_t> east_wall(cells, 0), south_wall(cells, 0);
    const auto at = [&](std::int64_t x, std::int64_t z) { return static_cast<std::size_t>(z * width + x); };
    const auto inside = [&](std::int64_t x, std::int64_t z) { return x >= 0 && z >= 0 && x < width && z < depth; };
    for (const PlannedSegment& s : w.segments) {
        if (s.kind != PlanSegmentKind::Wall) continue;
        for (std::int64_t k = 0; k < s.span; ++k) {
            // A vertical wall at x = 5, z = 2 with span 3 flags the east side of (4, 2), (4, 3)
            // and (4, 4). Pieces with a cell outside the grid on either side are dropped, since
            // the flood stops at the grid edge anyway.
            if (s.orientation == PlanSegmentOrientation::Vertical) {
                // Between (x - 1, z + k) and (x, z + k).
                if (inside(s.grid_x - 1, s.grid_z + k) && inside(s.grid_x, s.grid_z + k))
                    east_wall[at(s.grid_x - 1, s.grid_z + k)] = 1;
            } else if (inside(s.grid_x + k, s.grid_z - 1) && inside(s.grid_x + k, s.grid_z)) {
                south_wall[at(s.grid_x + k, s.grid_z - 1)] = 1;
            }
        }
    }

    CellGrid blocked(width, depth), cabinet_cells(width, depth);
    for (const PlannedBox& b : w.boxes) {
        const records::BoxExtent e = records::turned_box_extent(b.size, b.rotation_quarter_turns);
        for (std::int64_t x = b.grid_x; x < std::int64_t{b.grid_x} + e.width; ++x)
            for (std::int64_t z = b.grid_z; z < std::int64_t{b.grid_z} + e.depth; ++z) blocked.insert(x, z);
    }
    for (const CabinetSlot& c : w.cabinets)
        for (Cell cell : cabinet_footprint_cells(c)) {
            blocked.insert(cell.x, cell.z);
            cabinet_cells.insert(cell.x, cell.z);
        }

    // A depth below 3 makes this z negative, so the inside test has to come before the cell is
    // used.
    const Cell start{width / 2, depth - 3};
    if (!inside(start.x, start.z) || blocked.contains(start.x, start.z)) return refuse();
    CellGrid visited(width, depth);
    std::deque<Cell> queue{start};
    visited.insert(start.x, start.z);
    while (!queue.empty()) {
        const Cell c = queue.front();
        queue.pop_front();
        const auto visit = [&](std::int32_t x, std::int32_t z, bool walled) {
            if (!inside(x, z) || walled || blocked.contains(x, z) || visited.contains(x, z)) return;
            // Marking a cell when it is queued, not when it is taken out, keeps it from being
            // queued twice.
            visited.insert(x, z);
            queue.push_back({x, z});
        };
        visit(c.x + 1, c.z, inside(c.x + 1, c.z) && east_wall[at(c.x, c.z)]);
        // A wall is stored on the western or northern cell of a pair, so steps west and north read
        // the neighbour's flag. The inside test runs first, because that neighbour's index could
        // otherwise be negative.
        visit(c.x - 1, c.z, inside(c.x - 1, c.z) && east_wall[at(c.x - 1, c.z)]);
        visit(c.x, c.z + 1, inside(c.x, c.z + 1) && south_wall[at(c.x, c.z)]);
        visit(c.x, c.z - 1, inside(c.x, c.z - 1) && south_wall[at(c.x, c.z - 1)]);
    }

    for (const PlannedRoom& room : w.rooms)
        if (!visited.contains(room.door_cell.x, room.door_cell.z)) return refuse();
    for (const CabinetSlot& c : w.cabinets)
        for (Cell a : c.access_cells)
            if (!visited.contains(a.x, a.z)) return refuse();
    for (const PlannedBox& b : w.boxes) {
        // A normal box on a cabinet's shelves is reached through the cabinet's access cells.
        const bool held =
            b.size == BoxSize::Normal && b.grid_y >= 0 && b.grid_y <= 3 && cabinet_cells.contains(b.grid_x, b.grid_z);
        // These boxes need no check of their own: the loop above has already required every access
        // cell of every cabinet.
        if (held) continue;
        const records::BoxExtent e = records::turned_box_extent(b.size, b.rotation_quarter_turns);
        if (!footprint_ring_touches({b.grid_x, b.grid_z, e.width, e.depth}, visited)) return refuse();
    }
    return {};
}

}  // namespace vantarel::planning
