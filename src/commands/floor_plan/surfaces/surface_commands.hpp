#pragma once
// Wall colours, world surfaces, door labels and door portals.

#include <cstdint>
#include <optional>
#include <string>

#include "dispatch/command_call.hpp"
#include "records/enums.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// One face ("side") or both faces of the whole straight wall that a segment belongs to.
Outcome update_straight_wall_color(CommandCall& call, std::string id, records::DoorSide side, std::string color);
Outcome update_straight_wall_colors(CommandCall& call, std::string id, std::string negative, std::string positive);

// A world's ceiling, floor and outer-wall colours, named with the world revision the interface saw.
Outcome set_ceiling_surface(CommandCall& call, std::string room_id, std::string color, records::CeilingStyle style,
                            std::int64_t revision);
Outcome set_floor_surface(CommandCall& call, std::string room_id, std::string color, records::FloorMaterial material,
                          std::int64_t revision);
Outcome set_boundary_wall_colors(CommandCall& call, std::string room_id, std::string north, std::string south,
                                 std::string west, std::string east, std::int64_t revision);

// A door's label and its destination (another world, or an internet world's address).
Outcome update_door_label(CommandCall& call, std::string id, std::optional<std::string> typed, std::int64_t revision);
Outcome set_door_portal(CommandCall& call, std::string id, std::optional<std::string> target_room_id,
                        std::optional<std::string> typed_address, std::int64_t revision);

}  // namespace vantarel::commands
