#pragma once
// Packages of format versions 1 to 3 named their entities by keys of their own choosing and carried none
// of the version-4 envelope. The upgrade gives every entity a stable name-based UUID, makes every
// reference follow its target, computes the spatial chunks and fills the envelope with fixed values, so
// that the same legacy package always yields the same identities.

#include <string>
#include <string_view>
#include <unordered_map>

#include "error/result.hpp"
#include "records/world/manifest.hpp"
#include "util/uuid.hpp"

namespace vantarel::package {

using LegacyIdentityMap = std::unordered_map<std::string, std::string>;

// The version-5 UUID of "<kind>:<key>" in the package's legacy namespace, as canonical text.
std::string legacy_entity_identity(const util::Uuid& name_space, std::string_view kind, std::string_view key);

// Rewrites a manifest of formatVersion 1 to 3 in place; newer manifests pass unchanged. InvalidWorldPackage
// for a reference that names no entity; the manifest is then partly rewritten and must be discarded.
Result<void> upgrade_legacy_world_package(records::world::WorldPackageManifest& manifest);

}  // namespace vantarel::package
