#pragma once
// Taking an ordinary poster off its wall.

#include <cstdint>
#include <string>

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// Deletes the poster named by id and revision as one undoable change, then ends the poster's terminal
// and program-window sessions; answers null.
Outcome remove_wall_poster(CommandCall& call, std::string id, std::int64_t revision);

}  // namespace vantarel::commands
