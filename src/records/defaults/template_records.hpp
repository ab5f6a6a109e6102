/*
 * Turns the text of world.json into plain value records that compare by value. Each struct is
 * paired with a field list that binds its JSON member names to its members, and
 * template_records.cpp has a matching codec line for each pair. Nested records come before the
 * ones that hold them, up to the manifest, which carries the starter world and its source entries.
 * Once it has passed the acceptance rules, a read manifest can go to map_template_to_size, which
 * returns the same record types at the new grid size. The field lists name members and defaults
 * but no ranges.
 */
#pragma once
// world.json of the default-world template: the manifest, the starter world and its element records.
// All are read strictly from the document's text; nothing writes them. Optional members with a default
// are optional only by absence: null in their place fails as a value of the wrong type.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/codec.hpp"
#include "records/enums.hpp"
#include "util/expected.hpp"

namespace vantarel::records {

inline constexpr std::string_view kDefaultWorldTemplateFormat = "vantarel.default-world-template";
inline constexpr std::uint32_t kDefaultWorldTemplateFormatVersion = 2;

// Metres from the world's centre, and a heading in radians.
struct TemplatePose {
    // Scaling multiplies x and z by new / old, so x = 3 in a world 20 wide becomes 4.5 in one 30
    // wide. The heading is not scaled, though the mapping may turn it.
    double x = 0;
    double z = 0;
    double yaw = 0;
    // Doubles are compared exactly, without tolerance, and a NaN makes a pose unequal even to
    // itself.
    friend bool operator==(const TemplatePose&, const TemplatePose&) = default;
};
VANTAREL_JSON_RECORD(TemplatePose, field("x", &Self::x), field("z", &Self::z), field("yaw", &Self::yaw));

// A section lies on the edges between cells, not in the cells, so two sections compete for edges
// when a world is resized.
struct TemplateSegment {
    std::string id;
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;
    // Selects which coordinate names the fixed line: with gridZ = 6 a horizontal section lies on z
    // = 6 and runs along x, while a vertical one with gridX = 6 lies on x = 6 and runs along z.
    PlanSegmentOrientation orientation = PlanSegmentOrientation::Horizontal;
    PlanSegmentKind kind = PlanSegmentKind::Wall;
    std::int32_t span = 1;
    std::string color;
    std::string negative_color;
    std::string positive_color;
    std::optional<std::string> label;
    // Read independently of kind: a section of kind "window" without isWindow ends up with kind
    // Window and is_window false.
    bool is_window = false;
    friend bool operator==(const TemplateSegment&, const TemplateSegment&) = default;
};
// The quoted names are the document's format. Renaming a C++ member leaves them alone, but
// changing a string here stops existing documents from being read.
VANTAREL_JSON_RECORD(TemplateSegment, field("id", &Self::id), field("gridX", &Self::grid_x),
                     field("gridZ", &Self::grid_z), field("orientation", &Self::orientation),
                     field("kind", &Self::kind), field("span", &Self::span), field("color", &Self::color),
                     field("negativeColor", &Self::negative_color), field("positiveColor", &Self::positive_color),
                     field("label", &Self::label), field("isWindow", &Self::is_window).with_default());

// The two ends are grid points that scale separately, so a short line can vanish: going from 100
// to 10, x = 41 and x = 44 both become 4, and if z also meets, the line is left out.
struct TemplateFloorLine {
    std::string id;
    std::int32_t start_grid_x = 0;
    std::int32_t start_grid_z = 0;
    std::int32_t end_grid_x = 0;
    std::int32_t end_grid_z = 0;
    std::string color;
    friend bool operator==(const TemplateFloorLine&, const TemplateFloorLine&) = default;
};
VANTAREL_JSON_RECORD(TemplateFloorLine, field("id", &Self::id), field("startGridX", &Self::start_grid_x),
                     field("startGridZ", &Self::start_grid_z), field("endGridX", &Self::end_grid_x),
                     field("endGridZ", &Self::end_grid_z), field("color", &Self::color));

// When scaling brings lights together the first is kept, so list order decides which id survives.
struct TemplateLight {
    std::string id;
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;
    friend bool operator==(const TemplateLight&, const TemplateLight&) = default;
};
VANTAREL_JSON_RECORD(TemplateLight, field("id", &Self::id), field("gridX", &Self::grid_x),
                     field("gridZ", &Self::grid_z));

struct TemplateCabinet {
    std::string id;
    // The initialiser is no fallback for the document, since kind is not marked with_default
    // below, unlike the rotation.
    StorageContainerKind kind = StorageContainerKind::Cabinet;
    std::int32_t grid_x = 0;
    std::int32_t grid_z = 0;
    std::int32_t rotation_quarter_turns = 0;
    friend bool operator==(const TemplateCabinet&, const TemplateCabinet&) = default;
};
VANTAREL_JSON_RECORD(TemplateCabinet, field("id", &Self::id), field("kind", &Self::kind), field("gridX", &Self::grid_x),
                     field("gridZ", &Self::grid_z),
                     field("rotationQuarterTurns", &Self::rotation_quarter_turns).with_default());

// The box that shows a source entry in the world.
struct TemplatePlacement {
    std::int32_t grid_x = 0;
    // Stack level, which resizing leaves alone while gridX and gridZ are scaled.
    std::int32_t grid_y = 0;
    std::int32_t grid_z = 0;
    // The covered cells depend on the rotation too, through turned_box_extent: a Wide box covers 2
    // by 1 cells unturned and 1 by 2 after one quarter turn. Any odd count swaps them, negative
    // ones included.
    BoxSize size = BoxSize::Normal;
    std::string color;
    std::optional<std::string> label;
    std::int32_t rotation_quarter_turns = 0;
    friend bool operator==(const TemplatePlacement&, const TemplatePlacement&) = default;
};
VANTAREL_JSON_RECORD(TemplatePlacement, field("gridX", &Self::grid_x), field("gridY", &Self::grid_y).with_default(),
                     field("gridZ", &Self::grid_z), field("size", &Self::size).with_default(),
                     field("color", &Self::color), field("label", &Self::label),
                     field("rotationQuarterTurns", &Self::rotation_quarter_turns).with_default());

// A file or folder of the archive installed below the managed root.
struct DefaultWorldEntry {
    std::string relative_path;
    std::string archive_path;
    SourceKind kind = SourceKind::Directory;
    // Test the optional itself, not the coordinates: a default placement is a valid-looking box at
    // cell 0, 0.
    std::optional<TemplatePlacement> placement;  // none: installed without a box
    friend bool operator==(const DefaultWorldEntry&, const DefaultWorldEntry&) = default;
};
VANTAREL_JSON_RECORD(DefaultWorldEntry, field("relativePath", &Self::relative_path),
                     field("archivePath", &Self::archive_path), field("kind", &Self::kind),
                     field("placement", &Self::placement));

struct DefaultWorldDefinition {
    std::string name;
    // Zero only until read. The scaling formula divides by the old size, so a default-constructed
    // definition must not reach the mapping.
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
    TemplatePose entry;
    TemplatePose player;
    // Order matters here: on resizing, an earlier door or window claims its edges before a later
    // one. Equality is order-sensitive as well.
    std::vector<TemplateSegment> segments;
    std::vector<TemplateFloorLine> floor_lines;
    std::vector<TemplateLight> lights;
    std::vector<TemplateCabinet> cabinets;
    friend bool operator==(const DefaultWorldDefinition&, const DefaultWorldDefinition&) = default;
};
// An absent list reads as empty, so a world without sections, lines, lights or cabinets can leave
// those members out.
VANTAREL_JSON_RECORD(DefaultWorldDefinition, field("name", &Self::name), field("gridWidth", &Self::grid_width),
                     field("gridDepth", &Self::grid_depth), field("ceilingColor", &Self::ceiling_color),
                     field("ceilingStyle", &Self::ceiling_style).with_default(),
                     field("floorColor", &Self::floor_color),
                     field("floorMaterial", &Self::floor_material).with_default(),
                     field("boundaryNorthColor", &Self::boundary_north_color),
                     field("boundarySouthColor", &Self::boundary_south_color),
                     field("boundaryWestColor", &Self::boundary_west_color),
                     field("boundaryEastColor", &Self::boundary_east_color), field("entry", &Self::entry),
                     field("player", &Self::player), field("segments", &Self::segments).with_default(),
                     field("floorLines", &Self::floor_lines).with_default(),
                     field("lights", &Self::lights).with_default(), field("cabinets", &Self::cabinets).with_default());

// The mapping result keeps only the world and the sources; format and version belong to the
// document alone.
struct DefaultWorldManifest {
    std::string format;
    std::uint32_t format_version = 0;
    DefaultWorldDefinition world;
    std::vector<DefaultWorldEntry> sources;
    friend bool operator==(const DefaultWorldManifest&, const DefaultWorldManifest&) = default;
};
VANTAREL_JSON_RECORD(DefaultWorldManifest, field("format", &Self::format),
                     field("formatVersion", &Self::format_version), field("world", &Self::world),
                     field("sources", &Self::sources).with_default());

// Strict read of world.json; the failure text ends " at line L column C".
Expected<DefaultWorldManifest, std::string> read_default_world_manifest(std::string_view text);

}  // namespace vantarel::records
