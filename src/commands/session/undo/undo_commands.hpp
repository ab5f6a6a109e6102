#pragma once
// The one undo step: whether there is one and under which label, and taking it.

#include <optional>

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

Outcome get_undo_status(CommandCall& call);
// The status as the last change left it, while no other device's changes came in since its rows were
// compared; otherwise only get_undo_status, under the write gate, can tell.
std::optional<Outcome> get_undo_status_at_once(CommandCall& call);
Outcome undo_last_action(CommandCall& call);

}  // namespace vantarel::commands
