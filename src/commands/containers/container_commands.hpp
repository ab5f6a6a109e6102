#pragma once
// Storage boxes and cabinets: placing, moving and removing them, and tidying loose boxes into a new one.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// A new, empty container at a cell of a world, unturned.
Outcome add_storage_container(CommandCall& call);

// A container to another cell and rotation, with every box it holds.
Outcome move_cabinet(CommandCall& call);

// An empty container taken away.
Outcome remove_cabinet(CommandCall& call);

// Selected loose boxes gathered into a new container on the clear floor nearest them.
Outcome organize_boxes(CommandCall& call);

}  // namespace vantarel::commands
