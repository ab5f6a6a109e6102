#pragma once
// The document behind an open text item, and the recovery drafts that keep its unsaved text on this
// device.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

Outcome read_workspace_text_document(CommandCall& call);
Outcome load_workspace_recovery_drafts(CommandCall& call);
Outcome save_workspace_recovery_draft(CommandCall& call);
Outcome save_workspace_recovery_draft_as(CommandCall& call);
Outcome discard_workspace_recovery_draft(CommandCall& call);

}  // namespace vantarel::commands
