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

// A message in the class of a refusal from the path rules (unsafe, too large, else invalid), so each caller
// words the failure while the class still says what kind of problem the package has.
inline Unexpected<CoreError> package_error_like(const CoreError& cause, std::string message) {
    switch (cause.kind()) {
    case ErrorKind::UnsafeWorldPackage:
    case ErrorKind::UnsafeWorldPackageDetail: return unsafe_world_package_detail(std::move(message));
    case ErrorKind::WorldPackageTooLarge:
    case ErrorKind::WorldPackageTooLargeDetail: return world_package_too_large_detail(std::move(message));
    default: return invalid_world_package_detail(std::move(message));
    }
}

}  // namespace vantarel::package
