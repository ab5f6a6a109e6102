#pragma once
// Preparing local files for the interface's media and document readers.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

}  // namespace vantarel::commands
