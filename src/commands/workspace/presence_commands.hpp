#pragma once
// The commands through which devices sharing one workspace folder see each other: this device's
// presence settings and position, the other devices' presence and the sessions they saved. Each hands
// the active workspace to the portable workspace's operation and answers its record unchanged.

#include <string>

#include "dispatch/command_call.hpp"
#include "records/commands/presence.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

Outcome get_device_presence_settings_arm(CommandCall& call);
Outcome update_device_presence_settings_arm(CommandCall& call, std::string device_name, bool share_presence);
Outcome update_device_presence_arm(CommandCall& call, records::DevicePresenceUpdateInput input);
Outcome list_device_presence_arm(CommandCall& call);
Outcome list_portable_sessions_arm(CommandCall& call, std::string world_id);

}  // namespace vantarel::commands
