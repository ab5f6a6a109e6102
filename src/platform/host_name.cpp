/*
 * Asks gethostname for the name and treats an empty name like a failed call.
 */
#include "platform/host_name.hpp"

#include <limits.h>
#include <unistd.h>

namespace vantarel::platform {

std::optional<std::string> kernel_host_name() {
    // The call may fill all but the last byte, which stays zero and ends the string.
    char buffer[HOST_NAME_MAX + 1] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == '\0') return std::nullopt;
    return std::string(buffer);
}

}  // namespace vantarel::platform
