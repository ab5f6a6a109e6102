#pragma once
// The notes shown after an export or import: what the package leaves out and what the user has to do
// next. Plain texts in a fixed order.

#include <string>
#include <vector>

#include "records/world/manifest.hpp"

namespace vantarel::package {

// Lights that shine at once; more are kept but stay dark.
inline constexpr std::size_t kMaxActiveLights = 14;

std::vector<std::string> describe_export_omissions(const records::world::WorldPackageManifest& manifest);

// The export notes of the manifest (as read, after any legacy upgrade), then those of the import.
std::vector<std::string> describe_import_omissions(const records::world::WorldPackageManifest& manifest);

}  // namespace vantarel::package
