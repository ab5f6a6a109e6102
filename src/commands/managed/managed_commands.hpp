#pragma once
// The commands that change real folders and files below the workspace folder from inside the world,
// each one labelled undoable change that keeps what it did on disk with its undo entry.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dispatch/command_call.hpp"
#include "records/commands/selection_inputs.hpp"
#include "records/enums.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// A new folder, or a new file with the given text, inside a directory of an open managed folder box;
// both answer null.
Outcome create_managed_folder_arm(CommandCall& call, std::string box_id, std::string directory_id,
                                  const std::string& name);
Outcome create_managed_file_arm(CommandCall& call, std::string box_id, std::string directory_id,
                                const std::string& name, const std::string& content);
// A new "NewFolder(n)" or empty "NewFile(n).md" with the next free number, answered with its name and
// the folder-view page that lists it.
Outcome create_numbered_managed_entry_arm(CommandCall& call, std::string box_id, std::string directory_id,
                                          records::ManagedEntryKind kind);

// A new folder or empty file at the top of the workspace folder, shown at once as a box on the chosen
// cell; answers the new box.
Outcome create_managed_folder_box_arm(CommandCall& call, std::optional<std::string> name, std::string room_id,
                                      std::int32_t grid_x, std::int32_t grid_y, std::int32_t grid_z);
Outcome create_managed_file_box_arm(CommandCall& call, std::optional<std::string> name, std::string room_id,
                                    std::int32_t grid_x, std::int32_t grid_y, std::int32_t grid_z);

// An entry of a managed folder box's view renamed in its folder, or moved into another folder of the
// box; the sources below it follow. Both answer null.
Outcome rename_managed_entry_arm(CommandCall& call, std::string box_id, std::string entry_id,
                                 records::ManagedEntryKind kind, const std::string& new_name);
Outcome move_managed_entry_arm(CommandCall& call, std::string box_id, std::string entry_id,
                               records::ManagedEntryKind kind, const std::string& destination_id);

// The colour and size of a managed box and the name of its real item; answers the box.
Outcome update_managed_box_properties_arm(CommandCall& call, std::string id, std::string name, std::string color,
                                          records::BoxSize size, std::int64_t revision);
// One more box of the same source on the nearest free floor cell; answers the new box.
Outcome duplicate_box_reference_arm(CommandCall& call, std::string id, std::int64_t revision);
// The real items of up to 24 managed boxes put into the folder of another box, their boxes removed.
Outcome move_managed_boxes_into_box_arm(CommandCall& call, const std::vector<records::BoxSelectionDto>& selections,
                                        const std::string& destination_id);
// Entries of a managed folder box moved to the top of the workspace folder, each with a box of its own.
Outcome extract_managed_entries_to_world_arm(CommandCall& call, const std::string& box_id,
                                             const std::vector<records::ManagedEntrySelectionDto>& selections);

// A managed box removed: alone while its item is still shown elsewhere, else with its item put in the
// trash. Answers the removed box and poster ids; nothing stays undoable.
Outcome delete_managed_box_arm(CommandCall& call, const std::string& id, std::int64_t revision);
// Entries of a managed folder box that nothing shows put in the trash; answers how many.
Outcome delete_managed_entries_arm(CommandCall& call, const std::string& box_id,
                                   const std::vector<records::ManagedEntrySelectionDto>& selections);
// The boxes, in any world, that keep entries of a managed folder box from the trash: each box of a
// source at an entry or inside a selected folder, by name.
Outcome list_boxes_showing_managed_entries_arm(CommandCall& call, const std::string& box_id,
                                               const std::vector<records::ManagedEntrySelectionDto>& selections);
// Entries of a managed folder box put in the trash together with the boxes that still show them, the
// boxes named as the user confirmed them (any other or changed: RevisionConflict, nothing moves); the
// wall posters of their sources go too. One undoable change; answers the removed box and poster ids.
Outcome delete_managed_entries_with_boxes_arm(CommandCall& call, const std::string& box_id,
                                              const std::vector<records::ManagedEntrySelectionDto>& selections,
                                              const std::vector<records::BoxSelectionDto>& boxes);
// A box taken out of its world without touching the disk; answers null.
Outcome remove_box_reference_arm(CommandCall& call, std::string id, std::int64_t revision);

// A copy of a managed box's item beside it, or of an outside box's item at the top of the workspace
// folder, shown as a new box next to the copied one; both answer the new box.
Outcome copy_managed_box_arm(CommandCall& call, std::string id, std::int64_t revision);
Outcome copy_external_box_to_managed_arm(CommandCall& call, std::string id, std::int64_t revision);
// Copies of up to 24 entries selected in a managed folder box's view, each beside its original; answers
// how many were made.
Outcome copy_managed_entries_arm(CommandCall& call, const std::string& box_id,
                                 const std::vector<records::ManagedEntrySelectionDto>& selections);

// A folder extracted from the archive behind a file box, or an archive packed from a managed folder,
// shown as a new box next to the chosen one; both answer the new box.
Outcome extract_zip_to_managed_box_arm(CommandCall& call, std::string id, std::int64_t revision);
Outcome create_zip_from_managed_box_arm(CommandCall& call, std::string id, std::int64_t revision);

}  // namespace vantarel::commands
