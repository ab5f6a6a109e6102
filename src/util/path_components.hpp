#pragma once
// Paths compared by their components, never as text: "/a/Work2" does not lie under "/a/Work". Empty
// components (repeated or trailing "/") are dropped; "." and ".." stay components of their own and are
// never folded, so a path that spells them is compared as it is written.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantarel::util {

// "/" first for an absolute path, then every non-empty name.
std::vector<std::string> path_components(const std::filesystem::path& path);

// The components of `path` after those of `base`, or none when `base` is not a leading run of them.
std::optional<std::vector<std::string>> components_below(const std::filesystem::path& path,
                                                         const std::filesystem::path& base);

// `path` equals `base` or lies below it.
bool path_lies_under(const std::filesystem::path& path, const std::filesystem::path& base);

// Both have the same components.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace vantarel::util
