#pragma once
// The open items of a world: reading the session, opening, changing, placing, focusing and closing an
// item, and the device's cap on open items.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

Outcome load_workspace_session(CommandCall& call);
Outcome create_workspace_item(CommandCall& call);
Outcome update_workspace_item(CommandCall& call);
Outcome update_workspace_transform(CommandCall& call);
Outcome focus_workspace_item(CommandCall& call);
Outcome close_workspace_item(CommandCall& call);
Outcome set_max_open_workspace_items(CommandCall& call);

}  // namespace vantarel::commands
