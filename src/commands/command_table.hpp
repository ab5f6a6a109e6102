#pragma once
// The fixed table of the interface's commands: every name bound once to its spec and body. The bodies
// live in the area modules below this one (commands/<area>); the program hands `find_command` to its
// dispatcher.

#include <string_view>
#include <vector>

#include "dispatch/command_spec.hpp"

namespace vantarel::commands {

using dispatch::CommandSpec;

// All commands, in a fixed order.
const std::vector<CommandSpec>& command_table();

// The entry of exactly this name (byte for byte, case-sensitive), or null. Allocates nothing.
const CommandSpec* find_command(std::string_view name);

}  // namespace vantarel::commands
