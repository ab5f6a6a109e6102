#pragma once
// The name this computer goes by among the user's devices.

#include <functional>
#include <optional>
#include <string>

#include "platform/environment.hpp"

namespace vantarel::platform {

// The kernel's host name, or none when it cannot be read.
std::optional<std::string> kernel_host_name();

// COMPUTERNAME, else HOSTNAME, else the kernel's host name; empty values count as unset. None when
// all three are missing.
std::optional<std::string> device_name(const EnvironmentLookup& env = process_environment(),
                                       const std::function<std::optional<std::string>()>& host_name = kernel_host_name);

}  // namespace vantarel::platform
