#pragma once
// Moving, restyling and unpacking boxes.

#include <cstdint>
#include <string>

#include "dispatch/command_call.hpp"
#include "records/enums.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// One box to a new cell, level and quarter-turn.
Outcome move_box(CommandCall& call, std::string id, std::int32_t grid_x, std::int32_t grid_y, std::int32_t grid_z,
                 std::int32_t rotation, std::int64_t revision);

// A box's name, colour and size preset together; a new size is checked where the box stands.
Outcome update_box_appearance(CommandCall& call, std::string id, std::string name, std::string color,
                              records::BoxSize size, std::int64_t revision);

// A folder box replaced by one box per direct entry of the folder.
Outcome unpack_box_permanently(CommandCall& call, std::string id, std::int64_t revision);

}  // namespace vantarel::commands
