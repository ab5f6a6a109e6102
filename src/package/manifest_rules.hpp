#pragma once
// The envelope of a version-4 or version-5 manifest: reader version, profiles, features, metadata,
// permissions, safety and passive extensions. Checked before the world itself.

#include <cstddef>
#include <string_view>

#include "error/result.hpp"
#include "json/value.hpp"
#include "records/world/manifest.hpp"

namespace vantarel::package {

inline constexpr std::uint32_t kHighestReaderVersion = 5;
inline constexpr std::size_t kMaxExtensionsBytes = 262'144;
inline constexpr std::size_t kMaxExtensionValueBytes = 65'536;
inline constexpr std::size_t kMaxExtensionValueDepth = 8;

// The first broken envelope rule, with its message; success when every rule holds.
Result<void> validate_package_manifest_rules(const records::world::WorldPackageManifest& manifest);

// 1 to 80 bytes of lower-case ASCII letters, digits, "-" and ".", neither first nor last a "-" or ".".
bool is_valid_feature_name(std::string_view name);
// A feature name with at least one "."; no label empty or beginning or ending with "-".
bool is_namespaced_extension_key(std::string_view key);
// Non-empty, at most `limit` scalar values, none of them a control character.
bool is_bounded_text(std::size_t limit, std::string_view text);
// 1 for a scalar or an empty array or object; else 1 plus the deepest element.
std::size_t json_value_depth(const json::Value& value);

}  // namespace vantarel::package
