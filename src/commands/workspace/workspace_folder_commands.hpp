#pragma once
// The commands that choose, activate and open the workspace folder. Choosing shows the system folder
// picker with one of the interface's fixed titles; activating makes the choice the active workspace and
// starts the application afresh on it; opening shows the active workspace folder in the file manager.

#include <optional>
#include <string>
#include <string_view>

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// Whether a picker pair asks for a new workspace (true) or an existing one (false); none for a mode or
// title outside the interface's fixed English and Dutch pairs, so the picker never shows caller text.
std::optional<bool> workspace_picker_creates_new(std::string_view mode, std::string_view title);

// Answers null when the user cancels the picker, else the pending selection.
Outcome choose_workspace_folder_arm(CommandCall& call, std::string mode, std::string title);
// On success the application restarts and the call is never answered.
Outcome activate_workspace_selection_arm(CommandCall& call, std::string selection_id, bool confirm_non_empty);
Outcome open_workspace_folder_arm(CommandCall& call);

}  // namespace vantarel::commands
