/*
 * Loads one world's floor, leaves out the boxes named in `ignored`, and fails if the placement
 * rules find something standing on the given placement.
 */
#include "commands/managed/managed_box_checks.hpp"

#include <vector>

#include "storage/boxes/boxes.hpp"

namespace vantarel::commands {

Result<void> ensure_nothing_rests_on(storage::Connection& c, std::string_view world_id,
                                     const rules::BoxPlacement& placement, const std::set<std::string>& ignored) {
    storage::FloorQuery query;
    query.world_referenced_by_row = true;
    const storage::WorldFloor floor = VANTAREL_TRY(storage::load_world_floor(c, world_id, query));
    std::vector<rules::BoxPlacement> others;
    // `box_ids` and `boxes` are parallel, so index i must mean the same box in both.
    for (std::size_t i = 0; i < floor.boxes.size(); ++i)
        if (!ignored.contains(floor.box_ids[i])) others.push_back(floor.boxes[i]);
    if (rules::has_boxes_on_top(placement, others, floor.containers)) return fail(ErrorKind::BoxSupportsOthers);
    return {};
}

}  // namespace vantarel::commands
