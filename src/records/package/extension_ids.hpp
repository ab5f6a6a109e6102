#pragma once
// Identifiers of the typed package extensions: the application identifier's reverse-domain prefix (the
// identifier without its last label) and a fixed suffix. Packages written by other builds carry the same
// identifiers, so the prefix never changes.

#include <string_view>

namespace vantarel::records::package {

inline constexpr std::string_view kExtensionPrefix = "app.vantarel";
inline constexpr std::string_view kWallMediaExtensionId = "app.vantarel.wall-media";
inline constexpr std::string_view kFloorMaterialExtensionId = "app.vantarel.floor-material";
inline constexpr std::string_view kCeilingStyleExtensionId = "app.vantarel.ceiling-style";

}  // namespace vantarel::records::package
