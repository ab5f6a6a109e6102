#pragma once
// The document behind an open text item, and the recovery drafts that keep its unsaved text on this
// device.

#include <string>

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

Outcome read_workspace_text_document(CommandCall& call, std::string item_id);
Outcome load_workspace_recovery_drafts(CommandCall& call, std::string world_id);
Outcome save_workspace_recovery_draft(CommandCall& call, std::string item_id, std::string session_id,
                                      std::string content);
Outcome save_workspace_recovery_draft_as(CommandCall& call, std::string item_id);
Outcome discard_workspace_recovery_draft(CommandCall& call, std::string item_id);

}  // namespace vantarel::commands
