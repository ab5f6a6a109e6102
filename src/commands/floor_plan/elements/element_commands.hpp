#pragma once
// Doors and windows made from drawn wall sections, ceiling lights, and lines painted on the floor.

#include <cstdint>
#include <string>

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// Joins a drawn wall section with the wall section beside it on the same line into one door two
// sections wide; answers the door and the id of the section that went.
Outcome convert_wall_to_door(CommandCall& call, std::string id, std::int64_t revision);
// Makes a drawn wall section a window, or a window a wall again.
Outcome toggle_wall_window(CommandCall& call, std::string id, std::int64_t revision);

// Ceiling lights on the grid points of a world: at most one per point and 14 per world.
Outcome add_plan_light(CommandCall& call, std::string room_id, std::int32_t grid_x, std::int32_t grid_z);
Outcome move_plan_light(CommandCall& call, std::string id, std::int32_t grid_x, std::int32_t grid_z,
                        std::int64_t revision);
Outcome remove_plan_light(CommandCall& call, std::string id, std::int64_t revision);

// Straight coloured lines between two grid points; drawn and erased, never edited.
Outcome add_floor_line(CommandCall& call, std::string room_id, std::int32_t start_grid_x, std::int32_t start_grid_z,
                       std::int32_t end_grid_x, std::int32_t end_grid_z, std::string color);
Outcome remove_floor_line(CommandCall& call, std::string id, std::int64_t revision);

}  // namespace vantarel::commands
