/*
 * Checks a world's boxes one after the other against those already accepted and moves each misfit
 * to a free cell on the floor. repair_box_placements wraps the work in one transaction;
 * repair_in_transaction loads the floor, walks the boxes in keeping order and writes the new
 * cells, leaving commit and rollback to its caller.
 */
#include "storage/boxes/boxes.hpp"

#include <string>
#include <vector>

#include "rules/footprint.hpp"
#include "rules/grid_occupancy.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {
namespace {

Result<void> repair_in_transaction(Connection& c, std::string_view world_id) {
    FloorQuery query;
    query.with_boxes = false;
    auto floor = load_world_floor(c, world_id, query);
    // A world that is not there has nothing to repair and counts as success.
    if (!floor && floor.error().kind() == ErrorKind::NotFound) return {};
    if (!floor) return Unexpected(std::move(floor).error());
    const rules::RoomSize size = floor->size;
    const auto& segments = floor->segments;
    const auto& containers = floor->containers;

    const std::vector<PlacedBox> boxes = VANTAREL_TRY(list_boxes_in_keeping_order(c, world_id));
    auto occupancy = rules::GridOccupancy::build(segments, containers);
    std::vector<rules::BoxPlacement> accepted;
    // Whole-number division: a 9 by 6 room gives cell 4, 3.
    const rules::Cell centre{size.width / 2, size.depth / 2};
    const std::int64_t now = now_unix_millis();
    for (const PlacedBox& box : boxes) {
        const rules::BoxPlacement& placement = box.placement;
        if (occupancy.try_place(placement, size, accepted, segments, containers)) {
            accepted.push_back(placement);
            continue;
        }
        auto moved = rules::find_free_grid_position(size, accepted, segments, containers,
                                                    placement.rotation_quarter_turns, placement.size, centre);
        if (!moved) return Unexpected(CoreError(ErrorKind::RoomFull));
        VANTAREL_TRY(set_box_floor_cell(c, box.id, moved->grid_x, moved->grid_z, now));
        // Placed again through occupancy, so a cell on which the search and occupancy disagree
        // ends the repair with an error, and the caller rolls back the write above.
        VANTAREL_TRY(occupancy.try_place(*moved, size, accepted, segments, containers));
        accepted.push_back(*moved);
    }
    return {};
}

}  // namespace

Result<void> repair_box_placements(DatabasePool& pool, std::string_view world_id) {
    auto outcome = pool.run([id = std::string(world_id)](Connection& c) -> SqlResult<Result<void>> {
        if (auto begun = c.execute("BEGIN"); !begun) return Unexpected(std::move(begun).error());
        Result<void> done = repair_in_transaction(c, id);
        if (done) {
            if (auto committed = c.execute("COMMIT"); !committed)
                done = Unexpected(CoreError::database(std::move(committed).error()));
        }
        // SQLite ends the transaction by itself on some errors, so ROLLBACK runs only if one is
        // still open.
        if (!done && c.in_transaction()) (void)c.execute("ROLLBACK");
        return done;
    });
    if (!outcome) return Unexpected(CoreError::database(std::move(outcome).error()));
    return std::move(*outcome);
}

}  // namespace vantarel::storage
