#pragma once
// Putting the user's folders and files into a world (chosen in a picker or dropped on the window),
// keeping their availability current, and pointing a ghost box at its item's new location.

#include <cstdint>
#include <string>
#include <vector>

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// A new box at the exact cell the user chose; null when the picker was cancelled.
Outcome choose_and_register_folder(CommandCall& call, std::string room_id, std::int32_t grid_x, std::int32_t grid_y,
                                   std::int32_t grid_z);
Outcome choose_and_register_file(CommandCall& call, std::string room_id, std::int32_t grid_x, std::int32_t grid_y,
                                 std::int32_t grid_z);
Outcome register_external_drop(CommandCall& call, const std::string& drop_id, std::string room_id, std::int32_t grid_x,
                               std::int32_t grid_y, std::int32_t grid_z);

// The availability of each box or mounted source the interface shows.
Outcome refresh_source_statuses(CommandCall& call, const std::vector<std::string>& ids);

// The relinked box; null when the picker was cancelled.
Outcome choose_and_relink_source(CommandCall& call, const std::string& id);
Outcome relink_external_drop(CommandCall& call, const std::string& drop_id, const std::string& id);

}  // namespace vantarel::commands
