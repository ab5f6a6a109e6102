#pragma once
// Wall colours, world surfaces, door labels and door portals.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// One face ("side") or both faces of the whole straight wall that a segment belongs to.
Outcome update_straight_wall_color(CommandCall& call);
Outcome update_straight_wall_colors(CommandCall& call);

// A world's ceiling, floor and outer-wall colours, named with the world revision the interface saw.
Outcome set_ceiling_surface(CommandCall& call);
Outcome set_floor_surface(CommandCall& call);
Outcome set_boundary_wall_colors(CommandCall& call);

// A door's label and its destination (another world, or an internet world's address).
Outcome update_door_label(CommandCall& call);
Outcome set_door_portal(CommandCall& call);

}  // namespace vantarel::commands
