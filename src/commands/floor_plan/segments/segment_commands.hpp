#pragma once
// Drawing, moving, removing and clearing the plan segments of a world.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// "Draw wall": a batch of one-metre wall sections, all stored or none.
Outcome add_wall_segments(CommandCall& call);
// "Move floor-plan segment": a door or window to a new first vertex.
Outcome move_plan_segment(CommandCall& call);
// "Erase floor-plan segment": one drawn segment with the ordinary posters on it.
Outcome remove_plan_segment(CommandCall& call);
// "Clear floor-plan drawing": every drawn segment, light and floor line of a world, when the
// interface's picture of them is still the stored one.
Outcome clear_floor_plan_drawing(CommandCall& call);

}  // namespace vantarel::commands
