#pragma once
// Paths inside a world package: ZIP entry names, integrity URIs, source and poster-asset locations. A
// path that passes these rules joins below any folder without leaving it and never names a device; the
// collision key tells two paths apart the way a case-insensitive file system that ignores trailing
// periods and spaces would. Every refusal is UnsafeWorldPackage without detail: each caller words its
// own message.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"

namespace vantarel::package {

inline constexpr std::size_t kMaxPackagePathBytes = 1024;
inline constexpr std::size_t kMaxPackagePathComponents = 32;
inline constexpr std::size_t kMaxPackageComponentCharacters = 240;

// One component: 1 to 240 characters, no trailing space or period, no control character or any of
// " * / : < > ? \ |, no device name.
Result<std::string> check_safe_path_component(std::string_view component);

// The components of a "/"-separated relative path (views into `path`): no leading or trailing "/", no
// "\", at most 1,024 bytes and 32 components, none empty, "." or "..", each a safe component.
Result<std::vector<std::string_view>> split_safe_relative_path(std::string_view path);

// A relative path that may end in one "/" (a directory), without that "/".
Result<std::string> normalize_relative_location(std::string_view location);

// The safe path as a native relative path.
Result<std::filesystem::path> normalize_archive_path(std::string_view path);

// Each component without trailing periods and spaces, fully lower-cased, joined by "/". Two paths that
// passed the rules name the same Windows file exactly when their keys are equal.
std::string windows_collision_key(std::string_view path);

}  // namespace vantarel::package
