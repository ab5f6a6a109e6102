#pragma once
// The enumerations shared by the world, box and floor-plan records, the command inputs and the built-in
// default-world template. Wire names are listed in declaration order; the stored columns use the same texts.

#include <cstdint>

#include "json/codec.hpp"

namespace vantarel::records {

// What a registered source is. Entries inside a managed box use the same two names.
enum class SourceKind { directory, file };
VANTAREL_JSON_ENUM(SourceKind, "directory", "file");
using ManagedEntryKind = SourceKind;

enum class BoxSize { normal, wide, deep, high, large };
VANTAREL_JSON_ENUM(BoxSize, "normal", "wide", "deep", "high", "large");

// Cells a box covers along x (width) and z (depth), and stack levels upward, unturned.
struct BoxExtent {
    std::int32_t width;
    std::int32_t depth;
    std::int32_t height;
    friend bool operator==(const BoxExtent&, const BoxExtent&) = default;
};

constexpr BoxExtent box_extent(BoxSize size) {
    switch (size) {
    case BoxSize::normal: return {1, 1, 1};
    case BoxSize::wide: return {2, 1, 1};
    case BoxSize::deep: return {1, 2, 1};
    case BoxSize::high: return {1, 1, 2};
    case BoxSize::large: return {2, 1, 2};
    }
    return {1, 1, 1};
}

// An odd number of quarter turns swaps width and depth.
constexpr BoxExtent turned_box_extent(BoxSize size, std::int32_t quarter_turns) {
    BoxExtent e = box_extent(size);
    if (quarter_turns % 2 != 0) return {e.depth, e.width, e.height};
    return e;
}

enum class StorageContainerKind { box, cabinet };
VANTAREL_JSON_ENUM(StorageContainerKind, "box", "cabinet");

enum class FloorMaterial { solid, concrete, wood, tiles, carpet, rubber, grass };
VANTAREL_JSON_ENUM(FloorMaterial, "solid", "concrete", "wood", "tiles", "carpet", "rubber", "grass");

enum class CeilingStyle { smooth, office_grid, industrial_concrete, wood_slats, technical_metal, acoustic_panels };
VANTAREL_JSON_ENUM(CeilingStyle, "smooth", "office_grid", "industrial_concrete", "wood_slats",
                   "technical_metal", "acoustic_panels");

// horizontal: along x on the edge line z = gridZ; vertical: along z on the edge line x = gridX.
enum class PlanSegmentOrientation { horizontal, vertical };
VANTAREL_JSON_ENUM(PlanSegmentOrientation, "horizontal", "vertical");

enum class PlanSegmentKind { wall, door, window };
VANTAREL_JSON_ENUM(PlanSegmentKind, "wall", "door", "window");

// negative: the north face of a horizontal section, the west face of a vertical one; positive the other.
enum class DoorSide { negative, positive };
VANTAREL_JSON_ENUM(DoorSide, "negative", "positive");

enum class BoundaryWallSide { north, south, west, east };
VANTAREL_JSON_ENUM(BoundaryWallSide, "north", "south", "west", "east");

enum class SourceStatus { available, missing, permission_denied, offline };
VANTAREL_JSON_ENUM(SourceStatus, "available", "missing", "permission_denied", "offline");

}  // namespace vantarel::records
