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

// An entry of a managed folder box's view renamed in its folder, or moved into another folder of the
// box; the sources below it follow. Both answer null.
Outcome rename_managed_entry_arm(CommandCall& call);
Outcome move_managed_entry_arm(CommandCall& call);

// The colour and size of a managed box and the name of its real item; answers the box.
Outcome update_managed_box_properties_arm(CommandCall& call);
// One more box of the same source on the nearest free floor cell; answers the new box.
Outcome duplicate_box_reference_arm(CommandCall& call);
// The real items of up to 24 managed boxes put into the folder of another box, their boxes removed.
Outcome move_managed_boxes_into_box_arm(CommandCall& call);
// Entries of a managed folder box moved to the top of the workspace folder, each with a box of its own.
Outcome extract_managed_entries_to_world_arm(CommandCall& call);

// A managed box removed: alone while its item is still shown elsewhere, else with its item put in the
// trash. Answers the removed box and poster ids; nothing stays undoable.
Outcome delete_managed_box_arm(CommandCall& call);
// Entries of a managed folder box that nothing shows put in the trash; answers how many.
Outcome delete_managed_entries_arm(CommandCall& call);
// A box taken out of its world without touching the disk; answers null.
Outcome remove_box_reference_arm(CommandCall& call);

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
