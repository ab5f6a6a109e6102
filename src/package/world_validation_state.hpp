#pragma once
// The working indexes one world validation builds as it walks the lists, shared by its stages and
// dropped when it returns. Each stage sees exactly the entries the stage order has given it so far.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "package/world_locations.hpp"
#include "records/world/manifest.hpp"
#include "rules/footprint.hpp"

namespace vantarel::package {

struct WorldValidationState {
    WorldValidationState(const records::world::WorldPackageManifest& validated, bool shares_sources)
        : manifest(validated), version(validated.format_version), shared_sources(shares_sources) {}

    const records::world::WorldPackageManifest& manifest;
    std::uint32_t version;
    bool shared_sources;

    DeclaredLocations declared;  // poster asset keys, location collisions, source keys and kinds
    std::unordered_map<std::string, const records::world::SegmentBlueprint*> segments_by_key;
    std::vector<rules::PlanSegmentPlacement> plan_segments;
    std::vector<records::StorageContainerDto> containers;
    std::unordered_set<std::string> used_sources;
    std::unordered_set<std::string> used_wall_faces;  // "<segment key>\n<negative|positive>"
    std::unordered_set<std::string> referenced_assets;

    const records::world::WorldBlueprint& world() const { return manifest.world; }
};

}  // namespace vantarel::package
