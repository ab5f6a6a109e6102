#pragma once
// Importing a world package as a new world that is shown at once.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

// The package the user picks (a ".vantarel" archive or a standalone world.json) validated, its included
// content published as one folder of the workspace, its world written in one transaction and switched to.
// Null when the dialog is closed without a choice.
dispatch::Outcome choose_and_import_world_package(dispatch::CommandCall& call);

}  // namespace vantarel::commands
