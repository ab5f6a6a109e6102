#pragma once
// The name the kernel gives this computer.

#include <optional>
#include <string>

namespace vantarel::platform {

// The kernel's host name, or none when it cannot be read.
std::optional<std::string> kernel_host_name();

}  // namespace vantarel::platform
