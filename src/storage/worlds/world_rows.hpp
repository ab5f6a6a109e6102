#pragma once
// New `rooms` rows, and where a new world goes in the world list.

#include <cstdint>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// A world without a password: revision 1, created and updated at `now`.
struct NewWorldRow {
    std::string_view id;
    std::string_view name;
    std::int64_t sort_order = 0;
    std::int32_t grid_width = 0;
    std::int32_t grid_depth = 0;
    std::string_view ceiling_color;
    std::string_view ceiling_style;
    std::string_view floor_color;
    std::string_view floor_material;
    std::string_view boundary_north_color;
    std::string_view boundary_south_color;
    std::string_view boundary_west_color;
    std::string_view boundary_east_color;
    double entry_x = 0;
    double entry_z = 0;
    double entry_yaw = 0;
    double player_x = 0;
    double player_z = 0;
    double player_yaw = 0;
    std::int64_t now = 0;
};

// The sort order one past the last world's (0 for the first world).
Result<std::int64_t> next_world_sort_order(Connection& c);

Result<void> insert_world_row(Connection& c, const NewWorldRow& world);

}  // namespace vantarel::storage
