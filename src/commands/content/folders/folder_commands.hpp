#pragma once
// Folder views of a box and the text documents read and saved through them.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

}  // namespace vantarel::commands
