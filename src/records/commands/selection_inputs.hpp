#pragma once
// What the user selected or drew in the interface: boxes to tidy or move, wall sections to draw, drawn
// elements to clear, entries chosen in a managed box, and the rectangle a program window docks into.
// Command inputs only: read leniently (object or positional form), every member required, never written.

#include <cstdint>
#include <string>

#include "json/codec.hpp"
#include "records/enums.hpp"

namespace vantarel::records {

struct BoxSelectionDto {
    std::string id;
    std::int64_t revision = 0;  // as the interface last received it
    friend bool operator==(const BoxSelectionDto&, const BoxSelectionDto&) = default;
};
VANTAREL_JSON_RECORD(BoxSelectionDto, field("id", &Self::id), field("revision", &Self::revision));

// One wall section of span 1 starting at a cell-edge grid point.
struct PlanSegmentInput {
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;
    PlanSegmentOrientation orientation = PlanSegmentOrientation::Horizontal;
    friend bool operator==(const PlanSegmentInput&, const PlanSegmentInput&) = default;
};
VANTAREL_JSON_RECORD(PlanSegmentInput, field("gridX", &Self::grid_x), field("gridZ", &Self::grid_z),
                     field("orientation", &Self::orientation));

// A drawn wall section, door, window, ceiling light or floor line, by the list it stands in.
struct PlanElementSelectionDto {
    std::string id;
    std::int64_t revision = 0;
    friend bool operator==(const PlanElementSelectionDto&, const PlanElementSelectionDto&) = default;
};
VANTAREL_JSON_RECORD(PlanElementSelectionDto, field("id", &Self::id), field("revision", &Self::revision));

struct ManagedEntrySelectionDto {
    std::string id;  // as the box's folder view listed it
    ManagedEntryKind kind = ManagedEntryKind::File;
    friend bool operator==(const ManagedEntrySelectionDto&, const ManagedEntrySelectionDto&) = default;
};
VANTAREL_JSON_RECORD(ManagedEntrySelectionDto, field("id", &Self::id), field("kind", &Self::kind));

// Logical pixels of the main window's client area.
struct AppPortalBoundsDto {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const AppPortalBoundsDto&, const AppPortalBoundsDto&) = default;
};
VANTAREL_JSON_RECORD(AppPortalBoundsDto, field("x", &Self::x), field("y", &Self::y), field("width", &Self::width),
                     field("height", &Self::height));

}  // namespace vantarel::records
