#pragma once
// Deleting a whole world with everything placed in it.

#include <cstdint>
#include <optional>
#include <string>

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// Deletes the world the interface names at the revision it saw (with its password when it has one) and
// answers the world state that follows; then ends that world's terminal and program-window sessions.
Outcome delete_world(CommandCall& call, std::string world_id, std::optional<std::string> password,
                     std::int64_t revision);

}  // namespace vantarel::commands
