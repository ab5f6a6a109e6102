#pragma once
// What a world keeps of the package it came from, as the import takes it from the package: where the
// world came from, the logical world target of its portals and internet-world posters, and the poster
// artwork the package carried. Written by the import inside its one transaction, on its connection;
// each entity's package key and its world links are written straight into their home
// (storage/world_rows/world_rows.hpp) with ExistingStandardRow::Refuse.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/world/manifest.hpp"
#include "storage/database/database.hpp"
#include "storage/posters/posters.hpp"

namespace vantarel::storage {

// The world_standard_metadata row of a new world from the manifest's metadata: canonical URL, the
// compact form of `derivedFrom`, the integrity root digest and the world's revision (1 when absent).
// InvalidWorldPackage when the manifest has no metadata.
Result<void> import_world_standard_metadata(Connection& c, std::string_view world_id,
                                            const records::world::WorldPackageManifest& manifest, std::int64_t now);

// The link target of a world deep link: its canonical URL, else "urn:uuid:" and its world id.
std::string world_link_target(const records::package::WorldDeepLinkBlueprint& target);

// The poster_assets row of a poster's artwork, checked once more against its declaration; none when
// the presentation names no asset. InvalidWorldPackage for an asset that is not declared, not carried,
// not an image or not what its declaration says.
Result<std::optional<std::string>> import_poster_assets(Connection& c, PosterOwner owner, std::string_view poster_id,
                                                        const records::world::PosterPresentationBlueprint& presentation,
                                                        const records::world::WorldBlueprint& world,
                                                        const std::map<std::string, std::string>& asset_bytes,
                                                        std::int64_t now);

}  // namespace vantarel::storage
