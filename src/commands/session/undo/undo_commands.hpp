#pragma once
// The one undo step: whether there is one and under which label, and taking it.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

Outcome get_undo_status(CommandCall& call);
Outcome undo_last_action(CommandCall& call);

}  // namespace vantarel::commands
