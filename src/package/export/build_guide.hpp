#pragma once
// The companion guide AI_WORLD_BUILD_GUIDE.md of an export: inert Markdown that tells a person or an
// automated builder how the exported world is rebuilt and which rules a reader keeps. Never read back.

#include <string>

#include "records/world/manifest.hpp"

namespace vantarel::package {

inline constexpr std::string_view kBuildGuideName = "AI_WORLD_BUILD_GUIDE.md";

std::string render_build_guide(const records::world::WorldPackageManifest& manifest);

}  // namespace vantarel::package
