#pragma once
// The commands that show a stored world in place of the current one: opening a world, creating a world
// from the default template, copying a world, building a world from a chosen folder and restoring an
// automatic backup. Each ends in the one world switch.

#include <cstdint>
#include <optional>
#include <string>

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// Opens a stored world after its password check; changes nothing the user made and records no undo step.
Outcome get_world(CommandCall& call, std::string room_id, std::optional<std::string> password);
// A new world of the chosen name and size, made from the default-world template ("Create world").
Outcome create_world(CommandCall& call, std::string name, std::int32_t width, std::int32_t depth);
// A copy of a stored world under a new name ("Copy world").
Outcome copy_world(CommandCall& call, std::string room_id, std::string name, std::optional<std::string> password);
// A new world laid out from the folder the user picks ("Build world from folder"); null when the
// dialog is closed without a choice.
Outcome choose_and_create_world_from_folder(CommandCall& call);
// The automatic backups of every world, for the world selector.
Outcome list_world_backups(CommandCall& call);
// A backup brought back as a new world without a password ("Restore world backup").
Outcome restore_world_backup(CommandCall& call, std::string backup_id, std::string name,
                             std::optional<std::string> password);

}  // namespace vantarel::commands
