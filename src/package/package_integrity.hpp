#pragma once
// The integrity record of a version-5 package: the digest of its canonical world document, the resource
// files it binds and the root digest over both. Signatures are carried with the package and only their
// shape is checked: nothing here authenticates a package.

#include <string>
#include <vector>

#include "error/result.hpp"
#include "records/world/manifest.hpp"
#include "util/bytes.hpp"

namespace vantarel::package {

// The declared resource files, in declared order, once every rule holds.
Result<std::vector<records::package::IntegrityFileBlueprint>> verify_world_package_integrity(
    const records::world::WorldPackageManifest& manifest);

// The canonical bytes of {"files": [...], "worldJsonSha256": "..."} that the root digest is taken over; the
// reader checks it and the export computes it. Fails for a text that is not UTF-8.
Expected<std::string, std::string> integrity_root_bytes(const records::package::SnapshotIntegrityBlueprint& integrity);

}  // namespace vantarel::package
