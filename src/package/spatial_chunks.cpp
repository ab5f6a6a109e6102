/*
 * Cuts the grid into chunks and files the world's entities into them. The empty chunks are made
 * first, in a map keyed by origin; one walk over the anchors then finds the chunk of each clamped
 * cell and adds key and anchor to it. Sorting comes last, so the order of the walk shows only
 * between anchors with equal keys. A bad world ID or a poster without its segment ends in
 * CorruptData.
 */
#include "package/spatial_chunks.hpp"

#include <algorithm>
#include <map>
#include <string>

#include "package/chunk_key_lists.hpp"
#include "util/uuid.hpp"

namespace vantarel::package {
namespace {

using records::world::SpatialChunkBlueprint;

std::vector<std::string>& key_list(SpatialChunkBlueprint& chunk, records::world::ChunkEntityKind kind) {
    for (const ChunkKeyList& list : kChunkKeyLists)
        if (list.kind == kind) return chunk.*list.keys;
    return chunk.object_keys;  // every kind has its list above
}

// Cell 70 gives 70 - 6 = 64. Meant for cells from 0 up: % keeps the sign, so -1 would give 0; the
// caller clamps first.
std::int32_t chunk_origin(std::int32_t cell) { return cell - cell % kSpatialChunkCells; }

}  // namespace

Result<std::vector<SpatialChunkBlueprint>> build_spatial_chunks(std::string_view world_id,
                                                                const SpatialEntities& entities) {
    auto world = util::Uuid::parse(world_id);
    if (!world) return fail(ErrorKind::CorruptData);
    const std::int32_t width = entities.grid_width;
    const std::int32_t depth = entities.grid_depth;
    std::map<std::pair<std::int32_t, std::int32_t>, SpatialChunkBlueprint> chunks;
    for (std::int32_t x = 0; x < width; x += kSpatialChunkCells) {
        for (std::int32_t z = 0; z < depth; z += kSpatialChunkCells) {
            SpatialChunkBlueprint& chunk = chunks[{x, z}];
            // The name holds only the origin, so entities coming or going leave a chunk's ID as it
            // is.
            chunk.id =
                util::Uuid::new_v5(*world, "spatial-chunk:" + std::to_string(x) + ":" + std::to_string(z)).to_string();
            chunk.min_grid_x = x;
            chunk.min_grid_z = z;
            // Maxima are exclusive and cut at the grid edge: width 70 gives 0-32, 32-64 and 64-70.
            chunk.max_grid_x = std::min(x + kSpatialChunkCells, width);
            chunk.max_grid_z = std::min(z + kSpatialChunkCells, depth);
            if (z > depth - kSpatialChunkCells) break;  // the next step would overflow past the last origin
        }
        if (x > width - kSpatialChunkCells) break;
    }

    bool missing_segment = false;
    for_each_hydrated_anchor(
        entities,
        [&](const ChunkAnchor& anchor) {
            // Objects and storage containers keep their stored cell in the anchor; the chunk is chosen by
            // the cell clamped into the grid.
            const std::int32_t x = std::clamp(anchor.grid_x, 0, std::max(width - 1, 0));
            const std::int32_t z = std::clamp(anchor.grid_z, 0, std::max(depth - 1, 0));
            // With width 70, an anchor at x 75 is clamped to 69 and filed under origin 64, yet the
            // stored anchor still says 75.
            const auto found = chunks.find({chunk_origin(x), chunk_origin(z)});
            if (found == chunks.end()) return;  // no grid at all: nothing to file into
            key_list(found->second, anchor.kind).push_back(anchor.key);
            found->second.anchors.push_back({anchor.kind, anchor.key, anchor.grid_x, anchor.grid_z});
        },
        [&](const records::world::PosterBlueprint&) { missing_segment = true; });
    // The callback only sets a flag, so the walk runs to its end and the refusal happens here.
    if (missing_segment) return fail(ErrorKind::CorruptData);

    std::vector<SpatialChunkBlueprint> ordered;
    ordered.reserve(chunks.size());
    for (auto& [origin, chunk] : chunks) {
        for (const ChunkKeyList& list : kChunkKeyLists) std::sort((chunk.*list.keys).begin(), (chunk.*list.keys).end());
        std::stable_sort(chunk.anchors.begin(), chunk.anchors.end(),
                         [](const auto& a, const auto& b) { return a.key < b.key; });
        ordered.push_back(std::move(chunk));
    }
    return ordered;
}

}  // namespace vantarel::package
