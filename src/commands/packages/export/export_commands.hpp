#pragma once
// Saving one world as a package file the user chooses.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

dispatch::Outcome choose_and_export_world_package(dispatch::CommandCall& call);

}  // namespace vantarel::commands
