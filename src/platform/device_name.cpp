/*
 * Picks the device name from two environment variables, then from a host name function the caller
 * can replace.
 */
#include "platform/device_name.hpp"

#include <limits.h>
#include <unistd.h>

namespace vantarel::platform {

std::optional<std::string> kernel_host_name() {
    char buffer[HOST_NAME_MAX + 1] = {};
    // The last byte is withheld from gethostname and stays zero, so a name cut off without a
    // terminator still ends.
    if (::gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == '\0') return std::nullopt;
    return std::string(buffer);
}

std::optional<std::string> device_name(const EnvironmentLookup& env,
                                       const std::function<std::optional<std::string>()>& host_name) {
    for (const char* variable : {"COMPUTERNAME", "HOSTNAME"}) {
        if (auto value = env(variable); value && !value->empty()) return value;
    }
    if (auto name = host_name ? host_name() : std::nullopt; name && !name->empty()) return name;
    return std::nullopt;
}

}  // namespace vantarel::platform
