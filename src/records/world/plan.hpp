/*
 * Holds passive values: each struct's members are paired with JSON names in a record declaration,
 * and plan.cpp supplies the readers and writers. The order in a declaration is the order written,
 * and in the positional form it also gives each element its meaning. Records refer to one another
 * by text keys; no code here looks a key up or checks a grid range, so that falls to whoever uses
 * the values.
 */
#pragma once
// The floor plan of a packaged world: segments (walls, doors, windows, boundary wall faces), floor lines,
// ceiling lights, storage containers and door locks.

#include <cstdint>
#include <optional>
#include <string>

#include "json/codec.hpp"
#include "records/package/deep_link.hpp"
#include "records/world/enums.hpp"

namespace vantarel::records::world {

// Absent optionals are written in two ways: `boundarySide`, `portalUri` and `portalTarget` are
// left out, while `label`, `portalTargetWorldName` and `internetTargetUrl` appear as null. Moving
// a member from one group to the other changes the written bytes, and with them a digest taken
// over the document.
struct SegmentBlueprint {
    std::string key;
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;
    PlanSegmentOrientation orientation = PlanSegmentOrientation::Horizontal;
    PlanSegmentKind kind = PlanSegmentKind::Wall;
    std::int32_t span = 0;
    std::string color;
    std::string negative_color;
    std::string positive_color;
    // Element 10 of the positional form, so it counts towards the minimum of 12 even though the
    // object form leaves it out when absent.
    std::optional<BoundaryWallSide> boundary_side;
    std::optional<std::string> label;
    std::optional<std::string> portal_target_world_name;
    std::optional<std::string> internet_target_url;
    std::optional<std::string> portal_uri;
    std::optional<package::WorldDeepLinkBlueprint> portal_target;

    friend bool operator==(const SegmentBlueprint&, const SegmentBlueprint&) = default;
};

// The positional form needs the elements up to `portalTargetWorldName`.
VANTAREL_JSON_RECORD(SegmentBlueprint, field("key", &Self::key), field("gridX", &Self::grid_x),
                     field("gridZ", &Self::grid_z), field("orientation", &Self::orientation),
                     field("kind", &Self::kind), field("span", &Self::span), field("color", &Self::color),
                     field("negativeColor", &Self::negative_color), field("positiveColor", &Self::positive_color),
                     field("boundarySide", &Self::boundary_side).omit_when_none(), field("label", &Self::label),
                     field("portalTargetWorldName", &Self::portal_target_world_name),
                     field("internetTargetUrl", &Self::internet_target_url),
                     field("portalUri", &Self::portal_uri).omit_when_none(),
                     field("portalTarget", &Self::portal_target).omit_when_none(), min_elements(12));

// Equality respects direction: a line from (0, 0) to (4, 0) is unequal to the same line given from
// (4, 0) to (0, 0).
struct FloorLineBlueprint {
    std::string key;
    std::int32_t start_grid_x = 0;
    std::int32_t start_grid_z = 0;
    std::int32_t end_grid_x = 0;
    std::int32_t end_grid_z = 0;
    std::string color;

    friend bool operator==(const FloorLineBlueprint&, const FloorLineBlueprint&) = default;
};

VANTAREL_JSON_RECORD(FloorLineBlueprint, field("key", &Self::key), field("startGridX", &Self::start_grid_x),
                     field("startGridZ", &Self::start_grid_z), field("endGridX", &Self::end_grid_x),
                     field("endGridZ", &Self::end_grid_z), field("color", &Self::color));

struct LightBlueprint {
    std::string key;
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;

    friend bool operator==(const LightBlueprint&, const LightBlueprint&) = default;
};

VANTAREL_JSON_RECORD(LightBlueprint, field("key", &Self::key), field("gridX", &Self::grid_x),
                     field("gridZ", &Self::grid_z));

struct StorageContainerBlueprint {
    std::string key;
    StorageContainerKind kind = StorageContainerKind::Box;
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;
    // Signed, with no range stated here; the container rules in rules/footprint.cpp accept 0 to 3
    // and swap a cabinet's width and depth on odd turns.
    std::int32_t rotation_quarter_turns = 0;

    friend bool operator==(const StorageContainerBlueprint&, const StorageContainerBlueprint&) = default;
};

VANTAREL_JSON_RECORD(StorageContainerBlueprint, field("key", &Self::key), field("kind", &Self::kind),
                     field("gridX", &Self::grid_x), field("gridZ", &Self::grid_z),
                     field("rotationQuarterTurns", &Self::rotation_quarter_turns));

// A door lock as a package carries it: never its answer, nor any hash, salt or key material. The record
// declares no further member, so a lock that carries an answer fails to read.
struct DoorLockBlueprint {
    // The lock has no `key` member of its own; this text is what ties it to a segment.
    std::string segment_key;
    DoorSide locked_side = DoorSide::Negative;
    std::string question;
    std::int32_t timeout_seconds = 0;
    bool answer_excluded = true;

    friend bool operator==(const DoorLockBlueprint&, const DoorLockBlueprint&) = default;
};

VANTAREL_JSON_RECORD(DoorLockBlueprint, field("segmentKey", &Self::segment_key),
                     field("lockedSide", &Self::locked_side), field("question", &Self::question),
                     field("timeoutSeconds", &Self::timeout_seconds), field("answerExcluded", &Self::answer_excluded));

}  // namespace vantarel::records::world
