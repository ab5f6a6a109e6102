#pragma once
// The open items of a world: reading the session, opening, changing, placing, focusing and closing an
// item, and the device's cap on open items.

#include <cstdint>
#include <optional>
#include <string>

#include "dispatch/command_call.hpp"
#include "records/commands/workspace_session.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

Outcome load_workspace_session(CommandCall& call, std::string world_id);
Outcome create_workspace_item(CommandCall& call, records::WorkspaceItemCreateInput input);
Outcome update_workspace_item(CommandCall& call, records::WorkspaceItemUpdateInput input);
Outcome update_workspace_transform(CommandCall& call, records::WorkspaceTransformUpdateInput input);
Outcome focus_workspace_item(CommandCall& call, std::string world_id, std::optional<std::string> item_id);
Outcome close_workspace_item(CommandCall& call, std::string item_id, std::int64_t revision);
Outcome set_max_open_workspace_items(CommandCall& call, std::int32_t cap);

}  // namespace vantarel::commands
