#pragma once
// Where each spatial entity of a world is anchored in its chunk: the one computation the reader's
// geometry check and the chunk builder share.

#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>

#include "records/world/blueprint.hpp"
#include "util/function_ref.hpp"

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

// The entity lists that are filed in chunks, with the grid they lie on.
struct SpatialEntities {
    std::int32_t grid_width = 0;
    std::int32_t grid_depth = 0;
    std::span<const records::world::SourceObjectBlueprint> objects;
    std::span<const records::world::SegmentBlueprint> segments;
    std::span<const records::world::FloorLineBlueprint> floor_lines;
    std::span<const records::world::LightBlueprint> lights;
    std::span<const records::world::StorageContainerBlueprint> storage_containers;
    std::span<const records::world::PosterBlueprint> wall_posters;

    static SpatialEntities of(const records::world::WorldBlueprint& world);
};

// Every entity's anchor in filing order (objects, segments, floor lines, lights, storage containers,
// wall posters; each list in order): objects and storage containers at their cell as stored; segments
// and lights at their cell and floor lines at their start, clamped into the grid; wall posters at their
// segment's clamped cell. `missing_segment` is called instead for a poster whose segment is missing.
void for_each_hydrated_anchor(const SpatialEntities& entities, FunctionRef<void(const ChunkAnchor&)> anchor,
                              FunctionRef<void(const records::world::PosterBlueprint&)> missing_segment);

// The set of every entity's anchor; a poster whose segment is missing contributes nothing.
ChunkAnchorSet collect_hydrated_anchors(const records::world::WorldBlueprint& world);

}  // namespace vantarel::package
