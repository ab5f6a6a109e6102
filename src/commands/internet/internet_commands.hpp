#pragma once
// The commands of internet worlds: loading, cancelling a load, and leaving.

#include "dispatch/command_spec.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

// Cancels the running load with this request identifier, or one that has yet to register.
Outcome cancel_internet_world_load(CommandCall& call);
// Leaves the open internet world, removing its temporary files and giving local access back.
Outcome close_internet_world(CommandCall& call);

}  // namespace vantarel::commands
