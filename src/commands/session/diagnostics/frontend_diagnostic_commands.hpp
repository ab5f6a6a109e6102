#pragma once
// The interface's own failure reports, written into the diagnostics log.

#include <optional>
#include <string>

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// Writes the interface's own failure report into the diagnostics log; answers null once decoded.
Outcome record_frontend_diagnostic_arm(CommandCall& call, std::string origin, std::string context, std::string message,
                                       std::optional<std::string> details, std::optional<std::string> backtrace);

}  // namespace vantarel::commands
