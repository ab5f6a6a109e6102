#pragma once
// Moving, restyling and unpacking boxes.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// One box to a new cell, level and quarter-turn.
Outcome move_box(CommandCall& call);

// A box's name, colour and size preset together; a new size is checked where the box stands.
Outcome update_box_appearance(CommandCall& call);

// A folder box replaced by one box per direct entry of the folder.
Outcome unpack_box_permanently(CommandCall& call);

}  // namespace vantarel::commands
