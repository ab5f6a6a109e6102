#pragma once
// Saving one world as a package file the user chooses.

#include <optional>
#include <string>

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

dispatch::Outcome choose_and_export_world_package(dispatch::CommandCall& call, std::string room_id,
                                                  std::optional<std::string> password, bool include_sources,
                                                  bool include_guide);

}  // namespace vantarel::commands
