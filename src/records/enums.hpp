#pragma once
// The enumerations shared by the world content, the command records and the built-in default-world
// template, and the playback settings of a wall video. Each value has exactly one wire name, read from a
// string or from a single-member object whose value is null, and always written as the plain string;
// the wire names keep their declared order, which is the order an unknown-variant failure lists them in.
// Stored columns use the same texts.

#include <cstdint>

#include "json/codec.hpp"

namespace vantarel::records {

// What a registered source is. Entries inside a managed box use the same two names.
enum class SourceKind { Directory, File };
VANTAREL_JSON_ENUM(SourceKind, "directory", "file");
using ManagedEntryKind = SourceKind;

enum class BoxSize { Normal, Wide, Deep, High, Large };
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
    case BoxSize::Normal: return {1, 1, 1};
    case BoxSize::Wide: return {2, 1, 1};
    case BoxSize::Deep: return {1, 2, 1};
    case BoxSize::High: return {1, 1, 2};
    case BoxSize::Large: return {2, 1, 2};
    }
    return {1, 1, 1};
}

// An odd number of quarter turns swaps width and depth.
constexpr BoxExtent turned_box_extent(BoxSize size, std::int32_t quarter_turns) {
    BoxExtent e = box_extent(size);
    if (quarter_turns % 2 != 0) return {e.depth, e.width, e.height};
    return e;
}

enum class StorageContainerKind { Box, Cabinet };
VANTAREL_JSON_ENUM(StorageContainerKind, "box", "cabinet");

enum class FloorMaterial { Solid, Concrete, Wood, Tiles, Carpet, Rubber, Grass };
VANTAREL_JSON_ENUM(FloorMaterial, "solid", "concrete", "wood", "tiles", "carpet", "rubber", "grass");

enum class CeilingStyle { Smooth, OfficeGrid, IndustrialConcrete, WoodSlats, TechnicalMetal, AcousticPanels };
VANTAREL_JSON_ENUM(CeilingStyle, "smooth", "office_grid", "industrial_concrete", "wood_slats", "technical_metal",
                   "acoustic_panels");

// Horizontal: along x on the edge line z = gridZ; vertical: along z on the edge line x = gridX.
enum class PlanSegmentOrientation { Horizontal, Vertical };
VANTAREL_JSON_ENUM(PlanSegmentOrientation, "horizontal", "vertical");

enum class PlanSegmentKind { Wall, Door, Window };
VANTAREL_JSON_ENUM(PlanSegmentKind, "wall", "door", "window");

// Negative: the north face of a horizontal section, the west face of a vertical one; positive the other.
enum class DoorSide { Negative, Positive };
VANTAREL_JSON_ENUM(DoorSide, "negative", "positive");

enum class BoundaryWallSide { North, South, West, East };
VANTAREL_JSON_ENUM(BoundaryWallSide, "north", "south", "west", "east");

enum class SourceStatus { Available, Missing, PermissionDenied, Offline };
VANTAREL_JSON_ENUM(SourceStatus, "available", "missing", "permission_denied", "offline");

enum class WallPosterKind { Website, InternetWorld, Terminal, Program, Display, Source };
VANTAREL_JSON_ENUM(WallPosterKind, "website", "internet_world", "terminal", "program", "display", "source");

enum class WallPosterStyle { Classic, Cinematic, Editorial, Neon, Graffiti };
VANTAREL_JSON_ENUM(WallPosterStyle, "classic", "cinematic", "editorial", "neon", "graffiti");

enum class WallPosterFrame { None, Slim, Gallery, Lightbox };
VANTAREL_JSON_ENUM(WallPosterFrame, "none", "slim", "gallery", "lightbox");

enum class WallPosterImageFit { Cover, Contain };
VANTAREL_JSON_ENUM(WallPosterImageFit, "cover", "contain");

enum class WallPosterTextAlign { Left, Center, Right };
VANTAREL_JSON_ENUM(WallPosterTextAlign, "left", "center", "right");

enum class WallPosterVideoAspectRatio { Source, Ratio16x9, Ratio4x3, Ratio21x9 };
VANTAREL_JSON_ENUM(WallPosterVideoAspectRatio, "source", "16_9", "4_3", "21_9");

// How one wall video plays. Members it does not declare are skipped wherever it is read (command
// arguments and the package's wall-media extension alike). The record bounds nothing: the users of the
// volume check its range.
struct WallPosterVideoSettings {
    double volume = 0.0;
    bool repeat = false;
    bool autoplay = false;
    WallPosterVideoAspectRatio aspect_ratio = WallPosterVideoAspectRatio::Source;

    friend bool operator==(const WallPosterVideoSettings&, const WallPosterVideoSettings&) = default;
};
VANTAREL_JSON_RECORD(WallPosterVideoSettings, lenient(), field("volume", &Self::volume), field("repeat", &Self::repeat),
                     field("autoplay", &Self::autoplay), field("aspectRatio", &Self::aspect_ratio));

}  // namespace vantarel::records
