/*
 * Wraps getenv in a callable that copies the value; a variable set to nothing yields an empty
 * string.
 */
#include "platform/environment.hpp"

#include <cstdlib>

namespace vantarel::platform {

EnvironmentLookup process_environment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
}

}  // namespace vantarel::platform
