#pragma once
// The commands that change real folders and files below the workspace folder from inside the world,
// each one labelled undoable change that keeps what it did on disk with its undo entry.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// A new folder, or a new file with the given text, inside a directory of an open managed folder box;
// both answer null.
Outcome create_managed_folder_arm(CommandCall& call);
Outcome create_managed_file_arm(CommandCall& call);
// A new "NewFolder(n)" or empty "NewFile(n).md" with the next free number, answered with its name and
// the folder-view page that lists it.
Outcome create_numbered_managed_entry_arm(CommandCall& call);

// A new folder or empty file at the top of the workspace folder, shown at once as a box on the chosen
// cell; answers the new box.
Outcome create_managed_folder_box_arm(CommandCall& call);
Outcome create_managed_file_box_arm(CommandCall& call);

// A copy of a managed box's item beside it, or of an outside box's item at the top of the workspace
// folder, shown as a new box next to the copied one; both answer the new box.
Outcome copy_managed_box_arm(CommandCall& call);
Outcome copy_external_box_to_managed_arm(CommandCall& call);
// Copies of up to 24 entries selected in a managed folder box's view, each beside its original; answers
// how many were made.
Outcome copy_managed_entries_arm(CommandCall& call);

// A folder extracted from the archive behind a file box, or an archive packed from a managed folder,
// shown as a new box next to the chosen one; both answer the new box.
Outcome extract_zip_to_managed_box_arm(CommandCall& call);
Outcome create_zip_from_managed_box_arm(CommandCall& call);

}  // namespace vantarel::commands
