#pragma once
// The two poses a world stores: where the player arrives (an ordinary, undoable edit of the world) and
// where the player last stood (bookkeeping the interface sends while the player moves).

#include <cstdint>
#include <string>

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// Stores the arrival pose at the world revision the interface saw; answers the world re-read.
Outcome set_world_entry_pose(CommandCall& call, std::string world_id, double x, double z, double yaw,
                             std::int64_t revision);
// Stores the player's pose without revision, undo step or synchronisation; answers null.
Outcome save_player_pose(CommandCall& call, std::string world_id, double x, double z, double yaw);

}  // namespace vantarel::commands
