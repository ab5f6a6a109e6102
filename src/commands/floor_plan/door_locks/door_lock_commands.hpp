#pragma once
// Door locks, the master password and world passwords.

#include <cstdint>
#include <optional>
#include <string>

#include "dispatch/command_call.hpp"
#include "records/enums.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// Undoable: "Configure door lock", "Remove door lock", "Change master password", "Change world password".
Outcome configure_door_lock_arm(CommandCall& call, std::string segment_id, records::DoorSide locked_side,
                                std::string question, std::string answer, std::int32_t timeout_seconds,
                                std::string master_password);
Outcome remove_door_lock_arm(CommandCall& call, const std::string& segment_id, const std::string& master_password);
Outcome set_master_password_arm(CommandCall& call, const std::optional<std::string>& current_password,
                                const std::string& new_password);
Outcome set_world_password_arm(CommandCall& call, const std::string& room_id,
                               const std::optional<std::string>& current_password,
                               const std::optional<std::string>& new_password, std::int64_t revision);
// Read only: neither the write gate nor an undo image.
Outcome verify_door_answer_arm(CommandCall& call, const std::string& segment_id, const std::string& answer);
Outcome reveal_door_answer_arm(CommandCall& call, const std::string& segment_id, const std::string& master_password);

}  // namespace vantarel::commands
