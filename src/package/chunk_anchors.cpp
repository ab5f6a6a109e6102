#include "package/chunk_anchors.hpp"

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace vantarel::package {

using records::world::ChunkEntityKind;

std::size_t ChunkAnchorHash::operator()(const ChunkAnchor& anchor) const {
    std::size_t h = std::hash<std::string>()(anchor.key);
    h ^= (static_cast<std::size_t>(anchor.kind) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    h ^= (static_cast<std::size_t>(static_cast<std::uint32_t>(anchor.grid_x)) << 32) ^
         static_cast<std::uint32_t>(anchor.grid_z);
    return h;
}

ChunkAnchorSet collect_hydrated_anchors(const records::world::WorldBlueprint& world) {
    const auto clamp_x = [&](std::int32_t x) { return std::clamp(x, 0, std::max(world.grid_width - 1, 0)); };
    const auto clamp_z = [&](std::int32_t z) { return std::clamp(z, 0, std::max(world.grid_depth - 1, 0)); };
    std::unordered_map<std::string_view, const records::world::SegmentBlueprint*> segments;
    for (const auto& segment : world.segments) segments.emplace(segment.key, &segment);

    ChunkAnchorSet anchors;
    for (const auto& object : world.objects)
        anchors.insert({ChunkEntityKind::Object, object.key, object.grid_x, object.grid_z});
    for (const auto& segment : world.segments)
        anchors.insert({ChunkEntityKind::Segment, segment.key, clamp_x(segment.grid_x), clamp_z(segment.grid_z)});
    for (const auto& line : world.floor_lines)
        anchors.insert({ChunkEntityKind::FloorLine, line.key, clamp_x(line.start_grid_x), clamp_z(line.start_grid_z)});
    for (const auto& light : world.lights)
        anchors.insert({ChunkEntityKind::Light, light.key, clamp_x(light.grid_x), clamp_z(light.grid_z)});
    for (const auto& container : world.storage_containers)
        anchors.insert({ChunkEntityKind::StorageContainer, container.key, container.grid_x, container.grid_z});
    for (const auto& poster : world.wall_posters) {
        const auto found = segments.find(poster.segment_key);
        if (found == segments.end()) continue;
        anchors.insert({ChunkEntityKind::WallPoster, poster.key, clamp_x(found->second->grid_x),
                        clamp_z(found->second->grid_z)});
    }
    return anchors;
}

}  // namespace vantarel::package
