#pragma once
// Where each spatial entity of a world is anchored in its chunk: the one computation the reader's
// geometry check and the chunk builder share.

#include <cstdint>
#include <string>
#include <tuple>
#include <unordered_set>

#include "records/world/blueprint.hpp"

namespace vantarel::package {

struct ChunkAnchor {
    records::world::ChunkEntityKind kind = records::world::ChunkEntityKind::Object;
    std::string key;
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;

    friend bool operator==(const ChunkAnchor&, const ChunkAnchor&) = default;
};

struct ChunkAnchorHash {
    std::size_t operator()(const ChunkAnchor& anchor) const;
};

using ChunkAnchorSet = std::unordered_set<ChunkAnchor, ChunkAnchorHash>;

// Objects and storage containers at their cell as stored; segments and lights at their cell and floor
// lines at their start, clamped into the grid; wall posters at their segment's clamped cell (nothing for
// a poster whose segment is missing).
ChunkAnchorSet collect_hydrated_anchors(const records::world::WorldBlueprint& world);

}  // namespace vantarel::package
