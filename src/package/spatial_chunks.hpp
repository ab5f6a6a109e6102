#pragma once
// The partition of a world's spatial entities into 32 x 32 cell chunks, each entity filed exactly once.
// Deterministic: the same world identifier, grid and entities always give the same chunks and chunk
// identifiers, so a re-export or a second upgrade keeps them.

#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "package/chunk_anchors.hpp"
#include "records/world/chunk.hpp"

namespace vantarel::package {

inline constexpr std::int32_t kSpatialChunkCells = 32;

// Every chunk of the grid, empty or not, ordered by origin X then origin Z, with sorted key lists and
// anchors. CorruptData when `world_id` is not a UUID or a wall poster names no segment.
Result<std::vector<records::world::SpatialChunkBlueprint>> build_spatial_chunks(std::string_view world_id,
                                                                                const SpatialEntities& entities);

}  // namespace vantarel::package
