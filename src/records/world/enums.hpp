#pragma once
// The closed enumerations of world content. Each value has exactly one wire name, read from a string or
// from a single-member object whose value is null, and always written as the plain string; the wire
// names keep their declared order, which is the order an unknown-variant failure lists them in.

#include "json/codec.hpp"

namespace vantarel::records::world {

enum class FloorMaterial { Solid, Concrete, Wood, Tiles, Carpet, Rubber, Grass };
VANTAREL_JSON_ENUM(FloorMaterial, "solid", "concrete", "wood", "tiles", "carpet", "rubber", "grass");

enum class CeilingStyle { Smooth, OfficeGrid, IndustrialConcrete, WoodSlats, TechnicalMetal, AcousticPanels };
VANTAREL_JSON_ENUM(CeilingStyle, "smooth", "office_grid", "industrial_concrete", "wood_slats", "technical_metal",
                   "acoustic_panels");

enum class StorageContainerKind { Box, Cabinet };
VANTAREL_JSON_ENUM(StorageContainerKind, "box", "cabinet");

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

enum class SourceKind { Directory, File };
VANTAREL_JSON_ENUM(SourceKind, "directory", "file");

enum class BoxSize { Normal, Wide, Deep, High, Large };
VANTAREL_JSON_ENUM(BoxSize, "normal", "wide", "deep", "high", "large");

enum class PlanSegmentOrientation { Horizontal, Vertical };
VANTAREL_JSON_ENUM(PlanSegmentOrientation, "horizontal", "vertical");

enum class BoundaryWallSide { North, South, West, East };
VANTAREL_JSON_ENUM(BoundaryWallSide, "north", "south", "west", "east");

enum class PlanSegmentKind { Wall, Door, Window };
VANTAREL_JSON_ENUM(PlanSegmentKind, "wall", "door", "window");

enum class DoorSide { Negative, Positive };
VANTAREL_JSON_ENUM(DoorSide, "negative", "positive");

enum class SourceAvailability { Included, Placeholder };
VANTAREL_JSON_ENUM(SourceAvailability, "included", "placeholder");

enum class ChunkEntityKind { Object, Segment, FloorLine, Light, StorageContainer, WallPoster };
VANTAREL_JSON_ENUM(ChunkEntityKind, "object", "segment", "floor_line", "light", "storage_container", "wall_poster");

}  // namespace vantarel::records::world
