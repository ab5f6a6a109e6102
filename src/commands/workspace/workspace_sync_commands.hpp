#pragma once
// Synchronising the portable workspace on the user's request: the same pass the background task runs.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// The pass's counts and the status after it, under both synchronisation locks.
Outcome synchronize_portable_workspace(CommandCall& call);

}  // namespace vantarel::commands
