#pragma once
// Spatial chunks partition a world's spatial entities into rectangles so that a viewer can load the
// nearby ones first; an external chunk keeps its entities in a chunk document of its own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/codec.hpp"
#include "records/world/enums.hpp"
#include "records/world/plan.hpp"
#include "records/world/poster.hpp"
#include "records/world/source.hpp"
#include "util/expected.hpp"

namespace vantarel::records::world {

inline constexpr std::string_view kChunkDocumentFormat = "vantarel.world-chunk";
inline constexpr std::string_view kChunkDocumentMediaType = "application/vnd.vantarel.world-chunk+json";

struct ChunkAnchorBlueprint {
    ChunkEntityKind kind = ChunkEntityKind::Object;
    std::string key;
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;

    friend bool operator==(const ChunkAnchorBlueprint&, const ChunkAnchorBlueprint&) = default;
};

VANTAREL_JSON_RECORD(ChunkAnchorBlueprint, field("kind", &Self::kind), field("key", &Self::key),
                     field("gridX", &Self::grid_x), field("gridZ", &Self::grid_z));

struct SpatialChunkBlueprint {
    std::string id;
    std::int32_t min_grid_x = 0;
    std::int32_t min_grid_z = 0;
    std::int32_t max_grid_x = 0;
    std::int32_t max_grid_z = 0;
    std::vector<std::string> object_keys;
    std::vector<std::string> segment_keys;
    std::vector<std::string> floor_line_keys;
    std::vector<std::string> light_keys;
    std::vector<std::string> storage_container_keys;
    std::vector<std::string> wall_poster_keys;
    // The external document, all four or none; written as null when absent.
    std::optional<std::string> uri;
    std::optional<std::string> media_type;
    std::optional<std::uint64_t> size_bytes;
    std::optional<std::string> sha256;
    std::vector<ChunkAnchorBlueprint> anchors;  // absent reads as empty, null is refused; always written

    friend bool operator==(const SpatialChunkBlueprint&, const SpatialChunkBlueprint&) = default;
};

VANTAREL_JSON_RECORD(SpatialChunkBlueprint, field("id", &Self::id), field("minGridX", &Self::min_grid_x),
                     field("minGridZ", &Self::min_grid_z), field("maxGridX", &Self::max_grid_x),
                     field("maxGridZ", &Self::max_grid_z), field("objectKeys", &Self::object_keys),
                     field("segmentKeys", &Self::segment_keys), field("floorLineKeys", &Self::floor_line_keys),
                     field("lightKeys", &Self::light_keys),
                     field("storageContainerKeys", &Self::storage_container_keys),
                     field("wallPosterKeys", &Self::wall_poster_keys), field("uri", &Self::uri),
                     field("mediaType", &Self::media_type), field("sizeBytes", &Self::size_bytes),
                     field("sha256", &Self::sha256), field("anchors", &Self::anchors).with_default(), min_elements(11));

// An external chunk document: the entities of one chunk, stored beside the package document.
struct WorldChunkDocument {
    std::string format;
    std::uint32_t format_version = 0;
    std::string world_id;
    std::string room_id;
    std::string chunk_id;
    std::vector<SourceObjectBlueprint> objects;
    std::vector<SegmentBlueprint> segments;
    std::vector<FloorLineBlueprint> floor_lines;
    std::vector<LightBlueprint> lights;
    std::vector<StorageContainerBlueprint> storage_containers;
    std::vector<PosterBlueprint> wall_posters;

    // Parses the document strictly and reads it; the failure is the parser's text (with line and
    // column) or the reader's.
    static Expected<WorldChunkDocument, std::string> from_json_bytes(std::string_view bytes);
    // The canonical bytes, the form in which the export stores the document and digests it. A chunk
    // document holds no map, so no member name can fail the canonical writer.
    std::string canonical_bytes() const;

    friend bool operator==(const WorldChunkDocument&, const WorldChunkDocument&) = default;
};

VANTAREL_JSON_RECORD(WorldChunkDocument, field("format", &Self::format), field("formatVersion", &Self::format_version),
                     field("worldId", &Self::world_id), field("roomId", &Self::room_id),
                     field("chunkId", &Self::chunk_id), field("objects", &Self::objects),
                     field("segments", &Self::segments), field("floorLines", &Self::floor_lines),
                     field("lights", &Self::lights), field("storageContainers", &Self::storage_containers),
                     field("wallPosters", &Self::wall_posters));

}  // namespace vantarel::records::world
