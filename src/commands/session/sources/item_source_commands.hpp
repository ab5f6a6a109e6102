#pragma once
// The real file or folder behind what the world shows: opening a document item's file with its
// default program, and giving a portable source its place on this device.

#include <string>

#include "dispatch/command_call.hpp"
#include "records/enums.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

Outcome open_workspace_item_with_default_program(CommandCall& call, std::string item_id);
Outcome locate_workspace_source(CommandCall& call, std::string box_id, records::SourceKind kind, std::string title);

}  // namespace vantarel::commands
