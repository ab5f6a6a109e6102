#pragma once
// Reading environment variables through a function, so that folder and name resolution can be tested
// with a table of variables instead of the process environment.

#include <functional>
#include <optional>
#include <string>

namespace vantarel::platform {

// The value of a variable, or none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The process environment.
EnvironmentLookup process_environment();

}  // namespace vantarel::platform
