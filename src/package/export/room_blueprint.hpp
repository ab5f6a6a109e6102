#pragma once
// What a package world takes from a stored room as it stands, shared by the export and by the room read
// from a web page: the room's size, colours and poses, a floor-plan segment's and a wall poster's own
// fields, and the head every package manifest of this program carries. Keys, links, names and the
// limits a generated room fits its texts to stay with the caller. Pure.

#include "records/commands/floor_plan.hpp"
#include "records/commands/wall_poster.hpp"
#include "records/world/blueprint.hpp"
#include "records/world/manifest.hpp"

namespace vantarel::package {

// The room's grid size, surface colours, entry pose and resume pose.
void copy_room_layout(const records::WorldDto& room, records::world::WorldBlueprint& world);

// The segment under its own id as key, its label as stored; no portal.
records::world::SegmentBlueprint segment_fields(const records::PlanSegmentDto& segment);

// The poster's look as stored: texts, style, frame, fit, alignment, size and colours; no picture.
records::world::PosterPresentationBlueprint poster_look(const records::WallPosterDto& poster);

// Format and version 5 for readers of 5, the archive and web profiles, the features every package
// requires, the safety rules, an empty extension table and the time of writing.
void set_manifest_head(records::world::WorldPackageManifest& manifest);

}  // namespace vantarel::package
