#pragma once
// What formatVersion 4 and 5 ask of a world: a permanent identity, UUID keys, and every spatial entity
// filed in exactly one bounded chunk; from version 5, the anchors of each chunk's entities and chunks
// kept in separate hash-addressed documents.

#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/world/manifest.hpp"

namespace vantarel::package {

inline constexpr std::string_view kChunkMediaType = "application/vnd.vantarel.world-chunk+json";

// Parses as a UUID and equals its lower-case hyphenated rendering byte for byte.
bool is_lowercase_canonical_uuid(std::string_view text);

// `text` passes, else "{field} must be a lowercase canonical UUID".
Result<void> require_lowercase_canonical_uuid(std::string_view text, std::string_view field);

// A chunk document's location: "chunks/sha256-<sha256>.json", a safe relative path.
Result<void> validate_chunk_resource(std::string_view uri, std::string_view sha256);

// The anchors of every chunk equal the hydrated anchors of the world's entities.
Result<void> validate_chunk_anchor_geometry(const records::world::WorldBlueprint& world,
                                            const std::vector<records::world::SpatialChunkBlueprint>& chunks);

// Identity, keys and chunks of a version-4 or version-5 world; the first broken rule with its message.
Result<void> validate_world_version_requirements(const records::world::WorldPackageManifest& manifest);

}  // namespace vantarel::package
