/*
 * Describes a world as one JSON record, with poses and the entries of each collection as nested
 * records. Records can also be read from arrays, so the order of the field list is part of the
 * format: a member inserted in the middle would shift every later position. The structs only hold
 * values; links such as the keys listed by a spatial chunk stay plain strings here.
 */
#pragma once
// The world inside a package document: the room shell (name, grid, surface colours, poses) and every
// content collection of the room.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/codec.hpp"
#include "records/world/chunk.hpp"
#include "records/world/plan.hpp"
#include "records/world/poster.hpp"
#include "records/world/source.hpp"

namespace vantarel::records::world {

// Metres from the room's centre, yaw in radians.
struct PoseBlueprint {
    double x = 0.0;
    double z = 0.0;
    double yaw = 0.0;

    // Compares the doubles exactly, without tolerance, so a pose holding a NaN is not equal even
    // to itself.
    friend bool operator==(const PoseBlueprint&, const PoseBlueprint&) = default;
};

// In array form the order is x, z, yaw: [1.0, -2.0, 0.5] is one metre along x, minus two along z,
// turned by half a radian.
VANTAREL_JSON_RECORD(PoseBlueprint, field("x", &Self::x), field("z", &Self::z), field("yaw", &Self::yaw));

struct WorldBlueprint {
    // These three are left out of a written object when absent, not written as null.
    std::optional<std::string> id;
    std::optional<std::string> room_id;
    std::optional<std::uint64_t> revision;
    std::string name;
    std::int32_t grid_width = 0;
    std::int32_t grid_depth = 0;
    std::string ceiling_color;
    std::string floor_color;
    std::string boundary_north_color;
    std::string boundary_south_color;
    std::string boundary_west_color;
    std::string boundary_east_color;
    PoseBlueprint entry_pose;
    PoseBlueprint resume_pose;
    std::vector<SourceBlueprint> sources;
    std::vector<SourceObjectBlueprint> objects;
    std::vector<SegmentBlueprint> segments;
    std::vector<FloorLineBlueprint> floor_lines;
    std::vector<LightBlueprint> lights;
    std::vector<StorageContainerBlueprint> storage_containers;
    std::vector<PosterBlueprint> wall_posters;
    std::vector<DoorLockBlueprint> door_locks;
    // Elements 23 and 24 of the array form, which is why a minimum of 22 lets both be missing. An
    // absent list is omitted when written, while an empty one is still written.
    std::optional<std::vector<PosterAssetBlueprint>> poster_assets;
    std::optional<std::vector<SpatialChunkBlueprint>> spatial_chunks;

    // The order within each collection counts, and an absent optional list differs from an empty
    // one.
    friend bool operator==(const WorldBlueprint&, const WorldBlueprint&) = default;
};

// The positional form may stop after `doorLocks`; `id`, `roomId` and `revision` then need their
// elements, as null when absent.
VANTAREL_JSON_RECORD(
    WorldBlueprint, field("id", &Self::id).omit_when_none(), field("roomId", &Self::room_id).omit_when_none(),
    field("revision", &Self::revision).omit_when_none(), field("name", &Self::name),
    field("gridWidth", &Self::grid_width), field("gridDepth", &Self::grid_depth),
    field("ceilingColor", &Self::ceiling_color), field("floorColor", &Self::floor_color),
    field("boundaryNorthColor", &Self::boundary_north_color), field("boundarySouthColor", &Self::boundary_south_color),
    field("boundaryWestColor", &Self::boundary_west_color), field("boundaryEastColor", &Self::boundary_east_color),
    field("entryPose", &Self::entry_pose), field("resumePose", &Self::resume_pose), field("sources", &Self::sources),
    field("objects", &Self::objects), field("segments", &Self::segments), field("floorLines", &Self::floor_lines),
    field("lights", &Self::lights), field("storageContainers", &Self::storage_containers),
    field("wallPosters", &Self::wall_posters), field("doorLocks", &Self::door_locks),
    field("posterAssets", &Self::poster_assets).omit_when_none(),
    field("spatialChunks", &Self::spatial_chunks).omit_when_none(), min_elements(22));

}  // namespace vantarel::records::world
