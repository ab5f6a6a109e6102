#pragma once
// Opening and revealing items with the desktop, and the source location dialog. These commands change
// nothing on disk and write no row of their own; the source check they start with records the source's
// availability before the desktop is asked.

#include <string>
#include <string_view>

#include "dispatch/command_call.hpp"
#include "dispatch/host.hpp"
#include "error/result.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// The file or folder behind a box, with its default program or in the file manager (a file nothing opens:
// NoProgramForFile).
Outcome open_source_arm(CommandCall& call, std::string id);
// A folder source's folder; a file source shown selected in the folder that contains it (that folder
// opened where the file manager cannot select).
Outcome open_source_in_explorer_arm(CommandCall& call, std::string id);
// A file entry of an earlier folder view of the box. NoProgramForFile when the desktop's opener ran and
// found no program for it.
Outcome open_file_arm(CommandCall& call, std::string box_id, std::string file_id);
// That file entry shown selected in the file manager, as a file source is.
Outcome reveal_file_arm(CommandCall& call, std::string box_id, std::string file_id);
// A directory entry of an earlier folder view of the box, in the file manager.
Outcome open_directory_in_explorer_arm(CommandCall& call, std::string box_id, std::string directory_id);
// Shows the full path behind a box with a copy and a close button; true when the path was copied.
Outcome show_source_location_arm(CommandCall& call, std::string id, std::string title, std::string copy_label,
                                 std::string close_label);

// The path as the user reads it: lossy text, the extended-length prefixes of drive and network paths
// taken off (a stored path from another system keeps them only when they mean something else).
std::string source_location_text(std::string_view path);

// Eight attempts 15 ms apart; ClipboardUnavailable when none succeeds or there is no window.
Result<void> copy_text_to_clipboard(dispatch::HostWindow* window, const std::string& text);

}  // namespace vantarel::commands
