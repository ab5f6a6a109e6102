#pragma once
// Taking an ordinary poster off its wall.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// Deletes the poster named by id and revision as one undoable change, then ends the poster's terminal
// and program-window sessions; answers null.
Outcome remove_wall_poster(CommandCall& call);

}  // namespace vantarel::commands
