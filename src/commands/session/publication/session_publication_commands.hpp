#pragma once
// A world's session shared with other devices of the workspace folder: refreshing this device's
// snapshot on request, and taking up another device's snapshot as the world's local session.

#include <string>

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

Outcome publish_portable_workspace_session(CommandCall& call, std::string world_id);
Outcome resume_portable_workspace_session(CommandCall& call, std::string session_ref, std::string world_id);

}  // namespace vantarel::commands
