#include "internet/world_chunks.hpp"

#include <cmath>
#include <cstdlib>
#include <set>

#include "internet/chunk_documents.hpp"

namespace vantarel::internet {
namespace {

using namespace records::world;
using KeySet = std::set<std::string, std::less<>>;

// floor(position + size / 2) clamped to the grid; a position that is not a number stands at 0.
std::int64_t entry_cell(double position, std::int32_t size) {
    if (!std::isfinite(position)) position = 0;
    const double cell = std::floor(position + static_cast<double>(size) * 0.5);
    if (!(cell > 0)) return 0;
    const double last = static_cast<double>(size - 1);
    return static_cast<std::int64_t>(cell > last ? last : cell);
}

template <class Entity>
void keep_named(std::vector<Entity>& entities, const KeySet& keys) {
    std::erase_if(entities, [&](const Entity& e) { return !keys.contains(e.key); });
}

template <class Entity>
void append(std::vector<Entity>& to, const std::vector<Entity>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

std::vector<SpatialChunkBlueprint> select_initial_chunks(const std::vector<SpatialChunkBlueprint>& chunks,
                                                         double entry_x, double entry_z, std::int32_t grid_width,
                                                         std::int32_t grid_depth) {
    std::vector<SpatialChunkBlueprint> selected;
    if (grid_width < 1 || grid_depth < 1) return selected;
    const std::int64_t x = entry_cell(entry_x, grid_width);
    const std::int64_t z = entry_cell(entry_z, grid_depth);
    const SpatialChunkBlueprint* entry = nullptr;
    for (const SpatialChunkBlueprint& chunk : chunks) {
        if (chunk.min_grid_x <= x && x < chunk.max_grid_x && chunk.min_grid_z <= z && z < chunk.max_grid_z) {
            entry = &chunk;
            break;
        }
    }
    if (!entry) return selected;
    for (const SpatialChunkBlueprint& chunk : chunks) {
        if (selected.size() == kInitialChunkLimit) break;
        if (std::llabs(std::int64_t{chunk.min_grid_x} - entry->min_grid_x) <= kInitialChunkReach &&
            std::llabs(std::int64_t{chunk.min_grid_z} - entry->min_grid_z) <= kInitialChunkReach)
            selected.push_back(chunk);
    }
    return selected;
}

Result<WorldPackageManifest> merge_world_chunks(const WorldPackageManifest& manifest,
                                                const std::vector<SpatialChunkBlueprint>& chosen,
                                                const ChunkDocuments& documents) {
    WorldPackageManifest merged = manifest;
    KeySet objects, segments, floor_lines, lights, containers, posters;
    for (const SpatialChunkBlueprint& chunk : chosen) {
        objects.insert(chunk.object_keys.begin(), chunk.object_keys.end());
        segments.insert(chunk.segment_keys.begin(), chunk.segment_keys.end());
        floor_lines.insert(chunk.floor_line_keys.begin(), chunk.floor_line_keys.end());
        lights.insert(chunk.light_keys.begin(), chunk.light_keys.end());
        containers.insert(chunk.storage_container_keys.begin(), chunk.storage_container_keys.end());
        posters.insert(chunk.wall_poster_keys.begin(), chunk.wall_poster_keys.end());
    }
    WorldBlueprint& world = merged.world;
    keep_named(world.objects, objects);
    keep_named(world.segments, segments);
    keep_named(world.floor_lines, floor_lines);
    keep_named(world.lights, lights);
    keep_named(world.storage_containers, containers);
    keep_named(world.wall_posters, posters);
    for (const SpatialChunkBlueprint& chunk : chosen) {
        const auto found = documents.find(chunk.id);
        if (found == documents.end()) {
            if (chunk.uri) return fail(ErrorKind::InvalidInternetWorldContent);
            continue;
        }
        const WorldChunkDocument& document = found->second;
        VANTAREL_TRY(validate_world_chunk_document(manifest, chunk, document));
        append(world.objects, document.objects);
        append(world.segments, document.segments);
        append(world.floor_lines, document.floor_lines);
        append(world.lights, document.lights);
        append(world.storage_containers, document.storage_containers);
        append(world.wall_posters, document.wall_posters);
    }
    return merged;
}

}  // namespace vantarel::internet
