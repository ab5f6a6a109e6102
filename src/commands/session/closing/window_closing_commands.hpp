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

// Waits until the workspace steps of every window closing have ended and let go of the state they hold;
// the program calls it once its shell has stopped, before that state is destroyed. A step that outlived
// the closing's deadline is waited for here: synchronisation stops at its next check, the others end
// with their transaction or rename.
void await_window_closing_steps();

}  // namespace vantarel::commands
