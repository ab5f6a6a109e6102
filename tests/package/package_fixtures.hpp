#pragma once
// Manifests that pass the reader's rules, for tests to break one rule at a time.

#include <string>
#include <vector>

#include "json/parse.hpp"
#include "records/world/manifest.hpp"

namespace vantarel::package::testing {

inline json::Tree tree(std::string_view text) {
    auto document = json::parse(text);
    if (!document) throw std::runtime_error("fixture JSON does not parse: " + std::string(text));
    return json::Tree(std::move(*document));
}

inline std::vector<std::string> mandatory_features(std::uint32_t version) {
    std::vector<std::string> names = {"stable-uuids", "source-placeholders", "relative-asset-uris", "sha256-assets",
                                      "spatial-chunks"};
    if (version >= 5)
        for (const char* name : {"external-chunks", "jcs-integrity", "snapshot-root-digest", "world-deep-links",
                                 "conformance-levels"})
            names.emplace_back(name);
    return names;
}

inline constexpr const char* kWorldId = "0b9e4a3c-5f1d-4c2a-9e8b-7a6d5c4b3a21";
inline constexpr const char* kRoomId = "1c8f3b2a-4e0d-4b19-8d7a-6c5b4a392810";
inline constexpr const char* kChunkId = "2d7e2a19-3dfc-4a08-9c69-5b4a39281f0e";
inline constexpr const char* kObjectKey = "3e6d1908-2ceb-49f7-8b58-4a3928170efd";
inline constexpr const char* kSegmentKey = "4f5c08f7-1bda-48e6-9a47-392817f6fdec";
inline constexpr const char* kLightKey = "5a4bf7e6-0ac9-47d5-8936-2817f6e5ecdb";
inline constexpr const char* kPosterKey = "6b3ae6d5-f9b8-46c4-9825-17f6e5d4dbca";

// The envelope of a version-4 or -5 manifest with an empty 32 x 32 world.
inline records::world::WorldPackageManifest valid_envelope(std::uint32_t version) {
    records::world::WorldPackageManifest m;
    m.format = "vantarel.world-package";
    m.format_version = version;
    m.min_reader_version = version;
    m.profiles = std::vector{records::package::WorldProfile::Archive, records::package::WorldProfile::Web};
    if (version >= 5) m.conformance_level = records::package::ConformanceLevel::Level1;
    m.required_features = mandatory_features(version);
    m.optional_features = std::vector<std::string>{};
    m.metadata.emplace();
    m.metadata->title = "Garden room";
    m.metadata->language = "en";
    if (version == 4) m.metadata->canonical_uri = std::string("urn:uuid:") + kWorldId;
    m.permissions.emplace();
    m.permissions->world_navigation = true;
    m.safety.emplace();
    m.safety->web_sandbox_required = true;
    m.safety->asset_uri_schemes = {"relative"};
    m.extensions.emplace();
    m.world.id = kWorldId;
    if (version >= 5) {
        m.world.room_id = kRoomId;
        m.world.revision = 1;
    }
    m.world.name = "Garden room";
    m.world.grid_width = 32;
    m.world.grid_depth = 32;
    return m;
}

// The envelope with one object, one segment, one light and one wall poster, all filed in one chunk
// over the whole grid, anchored where the reader computes them.
inline records::world::WorldPackageManifest valid_chunked(std::uint32_t version) {
    using namespace records::world;
    WorldPackageManifest m = valid_envelope(version);
    SourceObjectBlueprint object;
    object.key = kObjectKey;
    object.grid_x = 3;
    object.grid_z = 4;
    m.world.objects.push_back(object);
    SegmentBlueprint segment;
    segment.key = kSegmentKey;
    segment.grid_x = 10;
    segment.grid_z = 0;
    m.world.segments.push_back(segment);
    LightBlueprint light;
    light.key = kLightKey;
    light.grid_x = 32;  // on the far edge: anchored at the last cell
    light.grid_z = 32;
    m.world.lights.push_back(light);
    PosterBlueprint poster;
    poster.key = kPosterKey;
    poster.segment_key = kSegmentKey;
    m.world.wall_posters.push_back(poster);
    SpatialChunkBlueprint chunk;
    chunk.id = kChunkId;
    chunk.max_grid_x = 32;
    chunk.max_grid_z = 32;
    chunk.object_keys = {kObjectKey};
    chunk.segment_keys = {kSegmentKey};
    chunk.light_keys = {kLightKey};
    chunk.wall_poster_keys = {kPosterKey};
    if (version >= 5)
        chunk.anchors = {{ChunkEntityKind::Object, kObjectKey, 3, 4},
                         {ChunkEntityKind::Segment, kSegmentKey, 10, 0},
                         {ChunkEntityKind::Light, kLightKey, 31, 31},
                         {ChunkEntityKind::WallPoster, kPosterKey, 10, 0}};
    m.world.spatial_chunks = std::vector{chunk};
    return m;
}

}  // namespace vantarel::package::testing
