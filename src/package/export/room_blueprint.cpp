/*
 * Copies the stored room's plain values field by field into the package records and fills the
 * manifest head. The functions share no state and can be called in any order; nothing is checked
 * or converted here, so a value that is out of range in the room arrives unchanged.
 */
#include "package/export/room_blueprint.hpp"

#include <string>
#include <vector>

#include "util/time.hpp"

namespace vantarel::package {

namespace world = records::world;
namespace pkg = records::package;

void copy_room_layout(const records::WorldDto& room, world::WorldBlueprint& w) {
    w.grid_width = room.grid_width;
    w.grid_depth = room.grid_depth;
    w.ceiling_color = room.ceiling_color;
    w.floor_color = room.floor_color;
    w.boundary_north_color = room.boundary_north_color;
    w.boundary_south_color = room.boundary_south_color;
    w.boundary_west_color = room.boundary_west_color;
    w.boundary_east_color = room.boundary_east_color;
    // Both poses are filled by position: x, z, then yaw.
    w.entry_pose = {room.entry_x, room.entry_z, room.entry_yaw};
    w.resume_pose = {room.player_x, room.player_z, room.player_yaw};
}

world::SegmentBlueprint segment_fields(const records::PlanSegmentDto& s) {
    world::SegmentBlueprint b;
    b.key = s.id;
    b.grid_x = s.grid_x;
    b.grid_z = s.grid_z;
    b.span = s.span;
    b.orientation = s.orientation;
    b.kind = s.kind;
    b.boundary_side = s.boundary_side;
    b.color = s.color;
    b.negative_color = s.negative_color;
    b.positive_color = s.positive_color;
    b.label = s.label;
    return b;
}

world::PosterPresentationBlueprint poster_look(const records::WallPosterDto& poster) {
    world::PosterPresentationBlueprint p;
    p.body = poster.body;
    p.badge = poster.badge;
    p.background_color = poster.background_color;
    p.text_color = poster.text_color;
    p.accent_color = poster.accent_color;
    p.style = poster.style;
    p.frame = poster.frame;
    p.image_fit = poster.image_fit;
    p.text_align = poster.text_align;
    p.height_meters = poster.height_meters;
    p.vertical_center_meters = poster.vertical_center_meters;
    return p;
}

void set_manifest_head(world::WorldPackageManifest& m) {
    m.format = std::string(world::kPackageDocumentFormat);
    m.format_version = 5;
    m.min_reader_version = 5;
    m.profiles = std::vector{pkg::WorldProfile::Archive, pkg::WorldProfile::Web};
    m.required_features = std::vector<std::string>{
        "stable-uuids",    "source-placeholders", "relative-asset-uris",  "sha256-assets",    "spatial-chunks",
        "external-chunks", "jcs-integrity",       "snapshot-root-digest", "world-deep-links", "conformance-levels"};
    // The values are matched by position, so a change to the member order of WorldSafetyBlueprint
    // has to be repeated here.
    m.safety = pkg::WorldSafetyBlueprint{true, false, {"relative"}, false};
    // Makes the table present but empty, which is not the same as absent. Extensions added before
    // this call are lost, so callers add theirs afterwards.
    m.extensions.emplace();
    // Read from the clock, so two manifests made from one unchanged room can still differ here.
    m.exported_at_utc_ms = util::now_unix_millis();
}

}  // namespace vantarel::package
