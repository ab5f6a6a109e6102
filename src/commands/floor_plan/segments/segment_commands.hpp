#pragma once
// Drawing, moving, removing and clearing the plan segments of a world.

#include <cstdint>
#include <string>
#include <vector>

#include "dispatch/command_call.hpp"
#include "records/commands/selection_inputs.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// "Draw wall": a batch of one-metre wall sections, all stored or none.
Outcome add_wall_segments(CommandCall& call, std::string room_id, std::vector<records::PlanSegmentInput> sections);
// "Move floor-plan segment": a door or window to a new first vertex.
Outcome move_plan_segment(CommandCall& call, std::string id, std::int32_t grid_x, std::int32_t grid_z,
                          std::int64_t revision);
// "Erase floor-plan segment": one drawn segment with the ordinary posters on it.
Outcome remove_plan_segment(CommandCall& call, std::string id, std::int64_t revision);
// "Clear floor-plan drawing": every drawn segment, light and floor line of a world, when the
// interface's picture of them is still the stored one.
Outcome clear_floor_plan_drawing(CommandCall& call, std::string room_id,
                                 std::vector<records::PlanElementSelectionDto> segments,
                                 std::vector<records::PlanElementSelectionDto> lights,
                                 std::vector<records::PlanElementSelectionDto> floor_lines);

}  // namespace vantarel::commands
