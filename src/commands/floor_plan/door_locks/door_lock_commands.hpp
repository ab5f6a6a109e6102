#pragma once
// Door locks, the master password and world passwords.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// Undoable: "Configure door lock", "Remove door lock", "Change master password", "Change world password".
Outcome configure_door_lock_arm(CommandCall& call);
Outcome remove_door_lock_arm(CommandCall& call);
Outcome set_master_password_arm(CommandCall& call);
Outcome set_world_password_arm(CommandCall& call);
// Read only: neither the write gate nor an undo image.
Outcome verify_door_answer_arm(CommandCall& call);
Outcome reveal_door_answer_arm(CommandCall& call);

}  // namespace vantarel::commands
