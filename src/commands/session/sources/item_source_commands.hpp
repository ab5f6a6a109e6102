#pragma once
// The real file or folder behind what the world shows: opening a document item's file with its
// default program, and giving a portable source its place on this device.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

Outcome open_workspace_item_with_default_program(CommandCall& call);
Outcome locate_workspace_source(CommandCall& call);

}  // namespace vantarel::commands
