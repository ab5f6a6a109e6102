#pragma once
// The start-up index, the active world state, box and entry properties and source relations.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

}  // namespace vantarel::commands
