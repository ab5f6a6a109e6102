#pragma once
// Storage boxes and cabinets: placing, moving and removing them, and tidying loose boxes into a new one.

#include <cstdint>
#include <string>
#include <vector>

#include "dispatch/command_call.hpp"
#include "records/commands/selection_inputs.hpp"
#include "records/enums.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// A new, empty container at a cell of a world, unturned.
Outcome add_storage_container(CommandCall& call, std::string room_id, std::int32_t grid_x, std::int32_t grid_z,
                              records::StorageContainerKind kind);

// A container to another cell and rotation, with every box it holds.
Outcome move_cabinet(CommandCall& call, std::string id, std::int32_t grid_x, std::int32_t grid_z, std::int32_t rotation,
                     std::int64_t revision);

// An empty container taken away.
Outcome remove_cabinet(CommandCall& call, std::string id, std::int64_t revision);

// Selected loose boxes gathered into a new container on the clear floor nearest them.
Outcome organize_boxes(CommandCall& call, std::vector<records::BoxSelectionDto> selections,
                       records::StorageContainerKind kind);

}  // namespace vantarel::commands
