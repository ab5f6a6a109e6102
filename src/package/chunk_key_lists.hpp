#pragma once
// The six key lists of a spatial chunk, in their fixed order, with the anchor kind and wire name of each.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "records/world/chunk.hpp"

namespace vantarel::package {

struct ChunkKeyList {
    std::string_view member;  // the list's name in a chunk, e.g. "objectKeys"
    records::world::ChunkEntityKind kind;
    std::vector<std::string> records::world::SpatialChunkBlueprint::*keys;
};

inline constexpr std::array<ChunkKeyList, 6> kChunkKeyLists = {{
    {"objectKeys", records::world::ChunkEntityKind::Object, &records::world::SpatialChunkBlueprint::object_keys},
    {"segmentKeys", records::world::ChunkEntityKind::Segment, &records::world::SpatialChunkBlueprint::segment_keys},
    {"floorLineKeys", records::world::ChunkEntityKind::FloorLine,
     &records::world::SpatialChunkBlueprint::floor_line_keys},
    {"lightKeys", records::world::ChunkEntityKind::Light, &records::world::SpatialChunkBlueprint::light_keys},
    {"storageContainerKeys", records::world::ChunkEntityKind::StorageContainer,
     &records::world::SpatialChunkBlueprint::storage_container_keys},
    {"wallPosterKeys", records::world::ChunkEntityKind::WallPoster,
     &records::world::SpatialChunkBlueprint::wall_poster_keys},
}};

// (kind, key) pairs of chunk entities; the views point into the chunk records.
struct KindKeyHash {
    std::size_t operator()(const std::pair<records::world::ChunkEntityKind, std::string_view>& p) const {
        return std::hash<std::string_view>()(p.second) * 7 + static_cast<std::size_t>(p.first);
    }
};
using KindKeySet = std::unordered_set<std::pair<records::world::ChunkEntityKind, std::string_view>, KindKeyHash>;

// Minima at least 0, each side 1 to 32 cells, inside the grid.
inline bool chunk_extent_holds(const records::world::SpatialChunkBlueprint& chunk, std::int32_t grid_width,
                               std::int32_t grid_depth) {
    return chunk.min_grid_x >= 0 && chunk.min_grid_z >= 0 && chunk.min_grid_x < chunk.max_grid_x &&
           chunk.min_grid_z < chunk.max_grid_z &&
           static_cast<std::int64_t>(chunk.max_grid_x) - chunk.min_grid_x <= 32 &&
           static_cast<std::int64_t>(chunk.max_grid_z) - chunk.min_grid_z <= 32 && chunk.max_grid_x <= grid_width &&
           chunk.max_grid_z <= grid_depth;
}

inline bool anchor_inside(const records::world::SpatialChunkBlueprint& chunk,
                          const records::world::ChunkAnchorBlueprint& anchor) {
    return chunk.min_grid_x <= anchor.grid_x && anchor.grid_x < chunk.max_grid_x && chunk.min_grid_z <= anchor.grid_z &&
           anchor.grid_z < chunk.max_grid_z;
}

}  // namespace vantarel::package
