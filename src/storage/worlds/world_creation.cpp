/*
 * Takes a template world from the size check through its stored rows to its final arrival poses.
 * insert_new_template_world writes the rows in one transaction. settle_new_world_arrival is a
 * later, separate call that reads the stored world back, so boxes and cabinets count as obstacles
 * only if they were stored before it runs.
 */
#include "storage/worlds/worlds.hpp"

#include "records/defaults/template_arrival.hpp"
#include "rules/footprint.hpp"
#include "storage/database/database.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {

// Both limits are inclusive and each side is tested alone: 10 by 200 passes, 9 by 50 fails.
Result<void> check_world_size(std::int32_t width, std::int32_t depth) {
    const auto fits = [](std::int32_t cells) {
        return cells >= records::kMinWorldCells && cells <= records::kMaxWorldCells;
    };
    if (!fits(width) || !fits(depth)) return fail(ErrorKind::InvalidWorldSize);
    return {};
}

Result<std::string> insert_new_template_world(DatabasePool& pool, const templates::DefaultWorldTemplate& world_template,
                                              std::string_view name) {
    return run_in_immediate_transaction(pool, [&](Connection& c) -> Result<std::string> {
        // Reading the next position and inserting the row share one immediate transaction, so two
        // creations cannot both take the same place in the order.
        const std::int64_t sort_order = VANTAREL_TRY(next_world_sort_order(c));
        std::string id = util::Uuid::new_v7().to_string();
        VANTAREL_TRY(insert_template_world(c, id, name, sort_order, world_template.manifest.world));
        return id;
    });
}

Result<void> settle_new_world_arrival(DatabasePool& pool, std::string_view world_id) {
    const WorldViewDto view = VANTAREL_TRY(load_world_view(pool, world_id));
    const records::WorldDto& room = view.room;
    // Serves only as input for the arrival search, so just the grid size and the wall geometry are
    // filled in; it is never stored.
    records::DefaultWorldDefinition floor;
    floor.grid_width = room.grid_width;
    floor.grid_depth = room.grid_depth;
    for (const records::PlanSegmentDto& s : view.floor_plan.segments) {
        records::TemplateSegment wall;
        wall.grid_x = s.grid_x;
        wall.grid_z = s.grid_z;
        wall.orientation = s.orientation;
        wall.kind = s.kind;
        wall.span = s.span;
        floor.segments.push_back(std::move(wall));
    }
    std::vector<records::FloorRect> obstacles;
    // Converts a corner and a size into two opposite corners: x 3 with width 2 becomes the span 3
    // to 5.
    const auto add = [&](const rules::FloorRect& r) {
        obstacles.push_back({static_cast<double>(r.x), static_cast<double>(r.z), static_cast<double>(r.x + r.width),
                             static_cast<double>(r.z + r.depth)});
    };
    for (const records::BoxDto& box : view.boxes)
        add(rules::box_rect({box.grid_x, box.grid_y, box.grid_z, box.rotation_quarter_turns, box.size}));
    if (view.floor_plan.cabinets)
        for (const records::StorageContainerDto& cabinet : *view.floor_plan.cabinets)
            add(rules::container_rect(cabinet));

    // Stored poses are measured from the middle of the room, the search from its corner. In a room
    // 20 cells wide, x -4 is searched as 6, and a result of 6 is stored as -4. Dividing by 2.0
    // keeps the half cell of an odd side, so 25 gives 12.5.
    const double half_width = room.grid_width / 2.0, half_depth = room.grid_depth / 2.0;
    // Each pose settled in open floor; one for which no floor qualifies stays as it is.
    const auto settled = [&](double x, double z, double yaw) {
        const auto spot = records::open_floor_arrival(floor, obstacles, {x + half_width, z + half_depth});
        return spot ? WorldPose{spot->at.x - half_width, spot->at.z - half_depth, spot->yaw} : WorldPose{x, z, yaw};
    };
    const WorldPose entry = settled(room.entry_x, room.entry_z, room.entry_yaw);
    const WorldPose player = settled(room.player_x, room.player_z, room.player_yaw);
    VANTAREL_TRY(store_new_world_poses(pool, world_id, entry, player));
    return {};
}

}  // namespace vantarel::storage
