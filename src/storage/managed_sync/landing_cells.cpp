/*
 * Works out where a new one-cell box goes in a world. The grid is first turned into an ordered
 * list of candidate cells that spreads out from the landing row, then the candidates are tested
 * one by one against the world's floor. The floor is cached in the caller's search object, so
 * consecutive searches see each other's results.
 */
#include "storage/managed_sync/landing_cells.hpp"

#include <algorithm>
#include <limits>

namespace vantarel::storage {
namespace {

// Adds in 64 bits and clamps, so a landing coordinate near the 32-bit limits cannot overflow.
std::int32_t saturating_add(std::int32_t value, std::int64_t delta) {
    const std::int64_t sum = std::int64_t{value} + delta;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::vector<rules::Cell> landing_cell_search(std::int32_t grid_width, std::int32_t grid_depth, std::int32_t landing_x,
                                             std::int32_t landing_z) {
    std::vector<std::int32_t> rows;
    std::vector<bool> taken(static_cast<std::size_t>(std::max(grid_depth, 0)), false);
    const auto add_row = [&](std::int32_t z) {
        if (z < 0 || z >= grid_depth || taken[static_cast<std::size_t>(z)]) return;
        taken[static_cast<std::size_t>(z)] = true;
        rows.push_back(z);
    };
    // With a depth of 5 and landing row 3 the rows come out as 3, 4, 2, 1, 0: row 5 lies outside,
    // and the second 3 at j = 0 is already taken.
    for (std::int64_t j = 0; j < grid_depth; ++j) {
        add_row(saturating_add(landing_z, j));
        add_row(saturating_add(landing_z, -j));
    }

    std::vector<std::int32_t> columns;
    if (grid_width > 0) {
        // With a width of 10 and landing column 6 the start is 2, giving columns 2 to 9 and then 0
        // and 1.
        const std::int32_t start = std::clamp(saturating_add(landing_x, -4), 0, grid_width - 1);
        for (std::int32_t x = start; x < grid_width; ++x) columns.push_back(x);
        for (std::int32_t x = 0; x < start; ++x) columns.push_back(x);
    }

    std::vector<rules::Cell> cells;
    cells.reserve(rows.size() * columns.size());
    for (const std::int32_t z : rows)
        for (const std::int32_t x : columns)
            if (x != landing_x || z != landing_z) cells.push_back({x, z});
    return cells;
}

Result<rules::Cell> find_free_landing_cell(Connection& c, LandingSearch& search, records::SourceKind) {
    if (!search.floor) {
        FloorQuery query;
        query.world_referenced_by_row = true;
        search.floor = VANTAREL_TRY(load_world_floor(c, search.world_id, query));
    }
    WorldFloor& floor = *search.floor;
    for (const rules::Cell cell :
         landing_cell_search(floor.size.width, floor.size.depth, search.landing.x, search.landing.z)) {
        rules::BoxPlacement candidate;
        candidate.grid_x = cell.x;
        candidate.grid_z = cell.z;
        candidate.size = records::BoxSize::Normal;
        if (!rules::validate_box_placement(candidate, floor.size, floor.boxes, floor.segments, floor.containers))
            continue;
        // Only the cached floor learns of the box here; writing its row is left to the caller.
        floor.boxes.push_back(candidate);
        return cell;
    }
    return fail(ErrorKind::RoomFull);
}

}  // namespace vantarel::storage
