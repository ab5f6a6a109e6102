/*
 * Turns box footprints into floor cells and builds plan records for poster walls, exported floor
 * lines and world lights. collect_grid_cells lists the cells of one rectangle, and
 * collect_occupied_cells merges those lists into a set for a group of boxes. The record builders
 * keep the order of their input and hold no state between calls; website_poster_wall_segments also
 * appends to a list the caller owns.
 */
#include "rules/generated_records.hpp"

namespace vantarel::rules {

std::vector<Cell> collect_grid_cells(std::int32_t x_start, std::int32_t x_end, std::int32_t z_start,
                                     std::int32_t z_depth) {
    std::vector<Cell> cells;
    // An empty or reversed x range, or a depth of zero or less, gives no cells. Returning here
    // also keeps negative numbers out of the size casts in the reserve below.
    if (x_end <= x_start || z_depth <= 0) return cells;
    cells.reserve(static_cast<std::size_t>(std::int64_t{x_end} - x_start) * static_cast<std::size_t>(z_depth));
    // Cells x 2 to 4, z 1 with depth 2 come out as (2,1), (2,2), (3,1), (3,2).
    for (std::int64_t x = x_start; x < x_end; ++x)
        for (std::int64_t z = z_start; z < std::int64_t{z_start} + z_depth; ++z)
            cells.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(z)});
    return cells;
}

CellSet collect_occupied_cells(const std::vector<BoxPlacement>& boxes) {
    CellSet cells;
    for (const BoxPlacement& b : boxes) {
        // Only the parity of the rotation matters: 3 & 1 turns the extent, 2 & 1 leaves it as it
        // is.
        const records::BoxExtent e = records::turned_box_extent(b.size, b.rotation_quarter_turns & 1);
        for (Cell c : collect_grid_cells(b.grid_x, b.grid_x + e.width, b.grid_z, e.depth)) cells.insert(c);
    }
    return cells;
}

// Returns the new ids in the order of the appended pieces. The same namespace, poster number and
// index give the same id again, whatever the position or colour. A count of zero or less appends
// nothing.
std::vector<std::string> website_poster_wall_segments(std::uint64_t poster_number, const util::Uuid& name_space,
                                                      const std::string& room_key, const std::string& wall_color,
                                                      std::int32_t x_start, std::int32_t z, std::int32_t count,
                                                      std::vector<records::PlanSegmentDto>& segments) {
    std::vector<std::string> ids;
    for (std::int32_t i = 0; i < count; ++i) {
        records::PlanSegmentDto s;
        s.id = util::Uuid::new_v5(name_space,
                                  "website-poster-" + std::to_string(poster_number) + "-wall-" + std::to_string(i))
                   .to_string();
        s.room_id = room_key;
        s.color = s.negative_color = s.positive_color = wall_color;
        s.revision = 1;
        s.grid_x = x_start + i;
        s.grid_z = z;
        s.span = 1;
        s.orientation = records::PlanSegmentOrientation::Horizontal;
        s.kind = records::PlanSegmentKind::Wall;
        // The id is copied before the next line moves the record away.
        ids.push_back(s.id);
        segments.push_back(std::move(s));
    }
    return ids;
}

std::vector<records::world::FloorLineBlueprint> map_export_floor_lines(const std::vector<records::FloorLineDto>& lines,
                                                                       const PackageKeyMap& keys,
                                                                       const util::Uuid& name_space) {
    std::vector<records::world::FloorLineBlueprint> out;
    out.reserve(lines.size());
    for (const auto& l : lines)
        out.push_back({stable_entity_key(keys, name_space, "floor_line", l.id), l.start_grid_x, l.start_grid_z,
                       l.end_grid_x, l.end_grid_z, l.color});
    return out;
}

std::vector<records::PlanLightDto> internet_world_plan_lights(const std::vector<records::world::LightBlueprint>& lights,
                                                              const std::string& room_id) {
    std::vector<records::PlanLightDto> out;
    out.reserve(lights.size());
    // The blueprint's key is passed on unchanged, whereas the floor lines above get theirs from
    // stable_entity_key.
    for (const auto& l : lights) out.push_back({l.key, room_id, l.grid_x, l.grid_z, 1});
    return out;
}

}  // namespace vantarel::rules
