#pragma once
// Drawing, moving, removing and clearing the plan segments of a world.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

}  // namespace vantarel::commands
