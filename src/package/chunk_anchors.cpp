/*
 * Turns a world's entity lists into chunk anchors, each made of a kind, a key and a grid cell.
 * SpatialEntities borrows the lists, for_each_hydrated_anchor walks them and hands out one anchor
 * at a time, and collect_hydrated_anchors gathers those into a set hashed by ChunkAnchorHash. The
 * spans own nothing, so the world must outlive them.
 */
#include "package/chunk_anchors.hpp"

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace vantarel::package {

using records::world::ChunkEntityKind;

std::size_t ChunkAnchorHash::operator()(const ChunkAnchor& anchor) const {
    std::size_t h = std::hash<std::string>()(anchor.key);
    h ^= (static_cast<std::size_t>(anchor.kind) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    // The casts to 32 bits come first so that a negative coordinate is not sign-extended: grid_z
    // -1 becomes 0xffffffff and leaves the upper half, which takes grid_x, untouched.
    h ^= (static_cast<std::size_t>(static_cast<std::uint32_t>(anchor.grid_x)) << 32) ^
         static_cast<std::uint32_t>(anchor.grid_z);
    return h;
}

SpatialEntities SpatialEntities::of(const records::world::WorldBlueprint& world) {
    return {world.grid_width, world.grid_depth,         world.objects,     world.segments, world.floor_lines,
            world.lights,     world.storage_containers, world.wall_posters};
}

void for_each_hydrated_anchor(const SpatialEntities& entities, FunctionRef<void(const ChunkAnchor&)> anchor,
                              FunctionRef<void(const records::world::PosterBlueprint&)> missing_segment) {
    // The inner max keeps the upper bound at or above 0, since std::clamp is undefined when its
    // bounds cross. With grid_width 10, x 12 becomes 9 and -3 becomes 0; with grid_width 0 the
    // result is 0.
    const auto clamp_x = [&](std::int32_t x) { return std::clamp(x, 0, std::max(entities.grid_width - 1, 0)); };
    const auto clamp_z = [&](std::int32_t z) { return std::clamp(z, 0, std::max(entities.grid_depth - 1, 0)); };
    std::unordered_map<std::string_view, const records::world::SegmentBlueprint*> segments;
    // emplace keeps the first segment of a repeated key, so posters resolve to that one. The map's
    // views point into the segment list.
    for (const auto& segment : entities.segments) segments.emplace(segment.key, &segment);

    for (const auto& object : entities.objects)
        anchor({ChunkEntityKind::Object, object.key, object.grid_x, object.grid_z});
    for (const auto& segment : entities.segments)
        anchor({ChunkEntityKind::Segment, segment.key, clamp_x(segment.grid_x), clamp_z(segment.grid_z)});
    for (const auto& line : entities.floor_lines)
        anchor({ChunkEntityKind::FloorLine, line.key, clamp_x(line.start_grid_x), clamp_z(line.start_grid_z)});
    for (const auto& light : entities.lights)
        anchor({ChunkEntityKind::Light, light.key, clamp_x(light.grid_x), clamp_z(light.grid_z)});
    for (const auto& container : entities.storage_containers)
        anchor({ChunkEntityKind::StorageContainer, container.key, container.grid_x, container.grid_z});
    for (const auto& poster : entities.wall_posters) {
        const auto found = segments.find(poster.segment_key);
        if (found == segments.end()) {
            missing_segment(poster);
            continue;
        }
        anchor(
            {ChunkEntityKind::WallPoster, poster.key, clamp_x(found->second->grid_x), clamp_z(found->second->grid_z)});
    }
}

ChunkAnchorSet collect_hydrated_anchors(const records::world::WorldBlueprint& world) {
    ChunkAnchorSet anchors;
    for_each_hydrated_anchor(
        SpatialEntities::of(world), [&](const ChunkAnchor& anchor) { anchors.insert(anchor); },
        [](const records::world::PosterBlueprint&) {});
    return anchors;
}

}  // namespace vantarel::package
