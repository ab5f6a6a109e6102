#pragma once
// The message-carrying package failures every rule of the reader reports.

#include <string>

#include "error/result.hpp"

namespace vantarel::package {

inline Unexpected<CoreError> invalid_world_package_detail(std::string message) {
    return Unexpected(CoreError::invalid_world_package(std::move(message)));
}

inline Unexpected<CoreError> unsafe_world_package_detail(std::string message) {
    return Unexpected(CoreError::unsafe_world_package(std::move(message)));
}

inline Unexpected<CoreError> world_package_too_large_detail(std::string message) {
    return Unexpected(CoreError::world_package_too_large(std::move(message)));
}

}  // namespace vantarel::package
