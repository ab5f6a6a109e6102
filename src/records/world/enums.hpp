#pragma once
// The closed enumerations of world content: the ones the command records share (records/enums.hpp), named
// here so the world records keep short names, and the two only world content uses.

#include "json/codec.hpp"
#include "records/enums.hpp"

namespace vantarel::records::world {

using records::BoundaryWallSide;
using records::BoxSize;
using records::CeilingStyle;
using records::DoorSide;
using records::FloorMaterial;
using records::PlanSegmentKind;
using records::PlanSegmentOrientation;
using records::SourceKind;
using records::StorageContainerKind;
using records::WallPosterFrame;
using records::WallPosterImageFit;
using records::WallPosterKind;
using records::WallPosterStyle;
using records::WallPosterTextAlign;
using records::WallPosterVideoAspectRatio;
using records::WallPosterVideoSettings;

enum class SourceAvailability { Included, Placeholder };
VANTAREL_JSON_ENUM(SourceAvailability, "included", "placeholder");

enum class ChunkEntityKind { Object, Segment, FloorLine, Light, StorageContainer, WallPoster };
VANTAREL_JSON_ENUM(ChunkEntityKind, "object", "segment", "floor_line", "light", "storage_container", "wall_poster");

}  // namespace vantarel::records::world
