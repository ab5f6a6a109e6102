#pragma once
// Closing the main window: the programs and terminals shown in the world are released, the workspace
// folder is left consistent for other devices (session snapshot, synchronisation, checkpoint,
// presence), a last world backup is taken, and the window goes. Closing never hangs: each step's
// failure is logged under its own context and the next one runs, and the workspace steps share one
// deadline.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

Outcome close_application_window(CommandCall& call);

}  // namespace vantarel::commands
