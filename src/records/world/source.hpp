/*
 * Separates content from its display: a source describes a payload root, and a source object
 * places a box in the world that refers to it by key. A box on a wall adds a mounting record,
 * which borrows the poster presentation. These are passive values whose keys are not resolved
 * here; source.cpp supplies the readers and writers.
 */
#pragma once
// Sources (folder and file payload roots of a package), the boxes that show them, and boxes hung flat on
// a wall.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/codec.hpp"
#include "records/world/enums.hpp"
#include "records/world/poster.hpp"

namespace vantarel::records::world {

struct SourceBlueprint {
    std::string key;
    std::string display_name;
    SourceKind kind = SourceKind::Directory;
    std::string archive_path;  // absent reads as empty; empty is left out; null is refused
    std::optional<std::string> uri;
    // Three states, not two: an absent value is left out of the JSON and is unequal to Included.
    std::optional<SourceAvailability> availability;

    friend bool operator==(const SourceBlueprint&, const SourceBlueprint&) = default;
};

// A positional source may stop after `kind`, its third element, which leaves the path empty and
// the last two members absent.
VANTAREL_JSON_RECORD(SourceBlueprint, field("key", &Self::key), field("displayName", &Self::display_name),
                     field("kind", &Self::kind), field("archivePath", &Self::archive_path).omit_when_empty(),
                     field("uri", &Self::uri).omit_when_none(),
                     field("availability", &Self::availability).omit_when_none(), min_elements(3));

struct MountedSourceBlueprint {
    std::string segment_key;
    DoorSide side = DoorSide::Negative;
    // An empty list is written as [] and is not the same as an absent one.
    std::optional<std::vector<std::string>> covered_segment_keys;
    std::optional<PosterPresentationBlueprint> presentation;

    friend bool operator==(const MountedSourceBlueprint&, const MountedSourceBlueprint&) = default;
};

VANTAREL_JSON_RECORD(MountedSourceBlueprint, field("segmentKey", &Self::segment_key), field("side", &Self::side),
                     field("coveredSegmentKeys", &Self::covered_segment_keys).omit_when_none(),
                     field("presentation", &Self::presentation).omit_when_none(), min_elements(2));

struct SourceObjectBlueprint {
    std::string key;
    // Names a SourceBlueprint by its `key`; the record does not stop several boxes from showing
    // one source.
    std::string source_key;
    std::string name;
    std::string color;
    BoxSize size = BoxSize::Normal;
    std::int32_t grid_x = 0;
    // The level of the box; the placement rules in rules/footprint.cpp count 0 as the floor.
    std::int32_t grid_y = 0;
    std::int32_t grid_z = 0;
    std::int32_t rotation_quarter_turns = 0;
    std::optional<MountedSourceBlueprint> mounted;  // written as null for a box on the floor

    friend bool operator==(const SourceObjectBlueprint&, const SourceObjectBlueprint&) = default;
};

VANTAREL_JSON_RECORD(SourceObjectBlueprint, field("key", &Self::key), field("sourceKey", &Self::source_key),
                     field("name", &Self::name), field("color", &Self::color), field("size", &Self::size),
                     field("gridX", &Self::grid_x), field("gridY", &Self::grid_y), field("gridZ", &Self::grid_z),
                     field("rotationQuarterTurns", &Self::rotation_quarter_turns), field("mounted", &Self::mounted));

}  // namespace vantarel::records::world
