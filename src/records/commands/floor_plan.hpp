#pragma once
// A world and everything drawn in it, as the core reports them: the world record, the floor plan with
// its element records, and the results of container moves and door conversions. All written only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/codec.hpp"
#include "records/commands/box_records.hpp"
#include "records/commands/wall_poster.hpp"
#include "records/enums.hpp"

namespace vantarel::records {

struct WorldDto {
    std::string id;
    std::string name;
    std::int32_t grid_width = 0;
    std::int32_t grid_depth = 0;
    std::string ceiling_color;
    CeilingStyle ceiling_style = CeilingStyle::Smooth;
    std::string floor_color;
    FloorMaterial floor_material = FloorMaterial::Solid;
    std::string boundary_north_color;
    std::string boundary_south_color;
    std::string boundary_west_color;
    std::string boundary_east_color;
    bool password_protected = false;  // nothing else about the password ever leaves the core
    double entry_x = 0;
    double entry_z = 0;
    double entry_yaw = 0;
    double player_x = 0;
    double player_z = 0;
    double player_yaw = 0;
    std::int64_t revision = 0;
    std::int64_t created_at = 0;  // milliseconds since the Unix epoch; what tells two worlds of one name apart
    std::int64_t updated_at = 0;  // the last change, the player's saved place included
    friend bool operator==(const WorldDto&, const WorldDto&) = default;
};
VANTAREL_JSON_RECORD(
    WorldDto, field("id", &Self::id), field("name", &Self::name), field("gridWidth", &Self::grid_width),
    field("gridDepth", &Self::grid_depth), field("ceilingColor", &Self::ceiling_color),
    field("ceilingStyle", &Self::ceiling_style), field("floorColor", &Self::floor_color),
    field("floorMaterial", &Self::floor_material), field("boundaryNorthColor", &Self::boundary_north_color),
    field("boundarySouthColor", &Self::boundary_south_color), field("boundaryWestColor", &Self::boundary_west_color),
    field("boundaryEastColor", &Self::boundary_east_color), field("passwordProtected", &Self::password_protected),
    field("entryX", &Self::entry_x), field("entryZ", &Self::entry_z), field("entryYaw", &Self::entry_yaw),
    field("playerX", &Self::player_x), field("playerZ", &Self::player_z), field("playerYaw", &Self::player_yaw),
    field("revision", &Self::revision), field("createdAt", &Self::created_at), field("updatedAt", &Self::updated_at));

struct PlanSegmentDto {
    std::string id;
    std::string room_id;
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;
    PlanSegmentOrientation orientation = PlanSegmentOrientation::Horizontal;
    PlanSegmentKind kind = PlanSegmentKind::Wall;
    std::int32_t span = 1;
    std::string color;
    std::string negative_color;
    std::string positive_color;
    std::optional<BoundaryWallSide> boundary_side;  // outer wall faces only; left out otherwise
    std::optional<std::string> label;
    std::optional<std::string> portal_target_room_id;  // left out when none
    std::optional<std::string> internet_target_url;    // left out when none
    std::optional<std::string> world_uri;              // left out when none
    std::int64_t revision = 0;
    friend bool operator==(const PlanSegmentDto&, const PlanSegmentDto&) = default;
};
VANTAREL_JSON_RECORD(PlanSegmentDto, field("id", &Self::id), field("roomId", &Self::room_id),
                     field("gridX", &Self::grid_x), field("gridZ", &Self::grid_z),
                     field("orientation", &Self::orientation), field("kind", &Self::kind), field("span", &Self::span),
                     field("color", &Self::color), field("negativeColor", &Self::negative_color),
                     field("positiveColor", &Self::positive_color),
                     field("boundarySide", &Self::boundary_side).omit_when_none(), field("label", &Self::label),
                     field("portalTargetRoomId", &Self::portal_target_room_id).omit_when_none(),
                     field("internetTargetUrl", &Self::internet_target_url).omit_when_none(),
                     field("worldUri", &Self::world_uri).omit_when_none(), field("revision", &Self::revision));

struct FloorLineDto {
    std::string id;
    std::string room_id;
    std::int32_t start_grid_x = 0;
    std::int32_t start_grid_z = 0;
    std::int32_t end_grid_x = 0;
    std::int32_t end_grid_z = 0;
    std::string color;
    std::int64_t revision = 0;
    friend bool operator==(const FloorLineDto&, const FloorLineDto&) = default;
};
VANTAREL_JSON_RECORD(FloorLineDto, field("id", &Self::id), field("roomId", &Self::room_id),
                     field("startGridX", &Self::start_grid_x), field("startGridZ", &Self::start_grid_z),
                     field("endGridX", &Self::end_grid_x), field("endGridZ", &Self::end_grid_z),
                     field("color", &Self::color), field("revision", &Self::revision));

struct PlanLightDto {
    std::string id;
    std::string room_id;
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;
    std::int64_t revision = 0;
    friend bool operator==(const PlanLightDto&, const PlanLightDto&) = default;
};
VANTAREL_JSON_RECORD(PlanLightDto, field("id", &Self::id), field("roomId", &Self::room_id),
                     field("gridX", &Self::grid_x), field("gridZ", &Self::grid_z), field("revision", &Self::revision));

// The answer that opens a lock is never part of any record.
struct DoorLockDto {
    std::string segment_id;
    DoorSide locked_side = DoorSide::Negative;
    std::string question;
    std::int32_t timeout_seconds = 0;
    std::int64_t revision = 0;
    friend bool operator==(const DoorLockDto&, const DoorLockDto&) = default;
};
VANTAREL_JSON_RECORD(DoorLockDto, field("segmentId", &Self::segment_id), field("lockedSide", &Self::locked_side),
                     field("question", &Self::question), field("timeoutSeconds", &Self::timeout_seconds),
                     field("revision", &Self::revision));

struct StorageContainerDto {
    std::string id;
    std::string room_id;
    StorageContainerKind kind = StorageContainerKind::Cabinet;
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;
    std::int32_t rotation_quarter_turns = 0;
    std::int64_t revision = 0;
    friend bool operator==(const StorageContainerDto&, const StorageContainerDto&) = default;
};
VANTAREL_JSON_RECORD(StorageContainerDto, field("id", &Self::id), field("roomId", &Self::room_id),
                     field("kind", &Self::kind), field("gridX", &Self::grid_x), field("gridZ", &Self::grid_z),
                     field("rotationQuarterTurns", &Self::rotation_quarter_turns), field("revision", &Self::revision));

// A local world's lists come ordered: segments by gridZ, gridX, orientation; floor lines by creation;
// lights by gridZ, gridX; locks by segmentId; posters by creation, then mounted sources by mounting;
// cabinets by gridZ, gridX, creation. The producer orders them; they are written as held.
struct FloorPlanDto {
    std::string room_id;
    std::int32_t grid_width = 0;
    std::int32_t grid_depth = 0;
    std::vector<PlanSegmentDto> segments;
    std::vector<PlanSegmentDto> boundary_segments;  // left out when empty
    std::vector<FloorLineDto> floor_lines;
    std::vector<PlanLightDto> lights;
    std::vector<DoorLockDto> door_locks;
    std::vector<WallPosterDto> wall_posters;
    std::optional<std::vector<StorageContainerDto>> cabinets;  // none: left out; empty: []
    friend bool operator==(const FloorPlanDto&, const FloorPlanDto&) = default;
};
VANTAREL_JSON_RECORD(FloorPlanDto, field("roomId", &Self::room_id), field("gridWidth", &Self::grid_width),
                     field("gridDepth", &Self::grid_depth), field("segments", &Self::segments),
                     field("boundarySegments", &Self::boundary_segments).omit_when_empty(),
                     field("floorLines", &Self::floor_lines), field("lights", &Self::lights),
                     field("doorLocks", &Self::door_locks), field("wallPosters", &Self::wall_posters),
                     field("cabinets", &Self::cabinets).omit_when_none());

struct ContainerBoxesDto {
    std::vector<BoxDto> boxes;
    StorageContainerDto container;
    friend bool operator==(const ContainerBoxesDto&, const ContainerBoxesDto&) = default;
};
VANTAREL_JSON_RECORD(ContainerBoxesDto, field("boxes", &Self::boxes), field("container", &Self::container));

struct SegmentConversionDto {
    std::vector<PlanSegmentDto> segments_upsert;
    std::vector<std::string> removed_segment_ids;
    friend bool operator==(const SegmentConversionDto&, const SegmentConversionDto&) = default;
};
VANTAREL_JSON_RECORD(SegmentConversionDto, field("segmentsUpsert", &Self::segments_upsert),
                     field("removedSegmentIds", &Self::removed_segment_ids));

// ---- The outer wall ------------------------------------------------------------------------------------

// What the boundary segments are made from.
struct BoundaryWorld {
    std::string_view world_id;
    std::int32_t grid_width = 0;
    std::int32_t grid_depth = 0;
    std::string_view north_color;
    std::string_view south_color;
    std::string_view west_color;
    std::string_view east_color;
};

// "{worldId}:boundary:{side}:{index}"; the index is gridX on the north and south walls, gridZ on the
// west and east walls. A face stored as a poster anchor keeps this id.
std::string boundary_segment_id(std::string_view world_id, BoundaryWallSide side, std::int32_t index);

// One wall segment of span 1 per cell edge along the four sides: north, south, west, east, each from
// index 0 upward, revision 1.
std::vector<PlanSegmentDto> boundary_segments(const BoundaryWorld& world);
std::vector<PlanSegmentDto> boundary_segments(const WorldDto& world);

}  // namespace vantarel::records
