#pragma once
// Cells of footprints, and the records generated for website posters, world export and internet worlds.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "records/commands/floor_plan.hpp"
#include "records/world/plan.hpp"
#include "rules/footprint.hpp"
#include "rules/package_keys.hpp"
#include "util/uuid.hpp"

namespace vantarel::rules {

struct CellHash {
    std::size_t operator()(const Cell& c) const noexcept {
        const std::uint64_t h =
            ((std::uint64_t{static_cast<std::uint32_t>(c.x)} << 32) | static_cast<std::uint32_t>(c.z)) *
            0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h ^ (h >> 31));
    }
};
using CellSet = std::unordered_set<Cell, CellHash>;

// x in [x_start, x_end), z in [z_start, z_start + z_depth), x-major.
std::vector<Cell> collect_grid_cells(std::int32_t x_start, std::int32_t x_end, std::int32_t z_start,
                                     std::int32_t z_depth);

// Floor cells the boxes cover, whatever their level.
CellSet collect_occupied_cells(const std::vector<BoxPlacement>& boxes);

// `count` one-cell horizontal wall pieces from x_start along z, appended to `segments`; their ids are
// version-5 UUIDs of "website-poster-<n>-wall-<i>" in the conversion's namespace.
std::vector<std::string> website_poster_wall_segments(std::uint64_t poster_number, const util::Uuid& name_space,
                                                      const std::string& room_key, const std::string& wall_color,
                                                      std::int32_t x_start, std::int32_t z, std::int32_t count,
                                                      std::vector<records::PlanSegmentDto>& segments);

// A room's floor lines as package blueprints, keyed by the export's key assignment and namespace; the
// room id and revision are not carried.
std::vector<records::world::FloorLineBlueprint> map_export_floor_lines(const std::vector<records::FloorLineDto>& lines,
                                                                       const PackageKeyMap& keys,
                                                                       const util::Uuid& name_space);

std::vector<records::PlanLightDto> internet_world_plan_lights(const std::vector<records::world::LightBlueprint>& lights,
                                                              const std::string& room_id);

}  // namespace vantarel::rules
