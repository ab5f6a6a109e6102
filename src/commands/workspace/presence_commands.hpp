#pragma once
// The commands through which devices sharing one workspace folder see each other: this device's
// presence settings and position, the other devices' presence and the sessions they saved. Each hands
// the active workspace to the portable workspace's operation and answers its record unchanged.

#include "dispatch/command_call.hpp"

namespace vantarel::commands {

using dispatch::CommandCall;
using dispatch::Outcome;

Outcome get_device_presence_settings_arm(CommandCall& call);
Outcome update_device_presence_settings_arm(CommandCall& call);
Outcome update_device_presence_arm(CommandCall& call);
Outcome list_device_presence_arm(CommandCall& call);
Outcome list_portable_sessions_arm(CommandCall& call);

}  // namespace vantarel::commands
