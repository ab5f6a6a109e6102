#pragma once
// The interface's own failure reports, written into the diagnostics log.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// Writes the interface's own failure report into the diagnostics log; answers null once decoded.
Outcome record_frontend_diagnostic_arm(CommandCall& call);

}  // namespace vantarel::commands
