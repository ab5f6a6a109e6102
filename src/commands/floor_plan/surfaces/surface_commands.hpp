#pragma once
// Wall colours, world surfaces, door labels and door portals.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

}  // namespace vantarel::commands
