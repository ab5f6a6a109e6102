#pragma once
// The check that a fetched chunk document is exactly the chunk its package document announces: format
// and version, world, room and chunk, the announced keys of every kind, and each entity at an announced
// anchor (placed by the package code's one anchor computation, so documents our export writes pass).
// Any deviation is InvalidInternetWorldContent without detail. Pure.

#include "error/result.hpp"
#include "records/world/chunk.hpp"
#include "records/world/manifest.hpp"

namespace vantarel::internet {

Result<void> validate_world_chunk_document(const records::world::WorldPackageManifest& manifest,
                                           const records::world::SpatialChunkBlueprint& chunk,
                                           const records::world::WorldChunkDocument& document);

}  // namespace vantarel::internet
