/*
 * Turns a parsed world package into the session view of an internet world: room, boxes, floor
 * plan, return portal and warnings. apply_online_restrictions drives the work, and its helpers
 * turn blueprints into records. Lookup tables for segment ids, object ids, sources and assets tie
 * the records together, and a key missing from one of them ends the call with InvalidWorldPackage.
 * Walls, box footprints and cabinets must be gathered before the portal cell is chosen, because
 * the portal has to avoid them. Door locks, local portals and some poster kinds add a warning
 * instead of failing the call.
 */
#include "internet/online_restrictions.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "package/extension_pairs.hpp"
#include "rules/footprint.hpp"
#include "rules/generated_records.hpp"
#include "rules/poster_presentation.hpp"
#include "storage/posters/posters.hpp"
#include "util/uuid.hpp"

namespace vantarel::internet {

namespace {

using namespace records::world;
using records::BoxDto;
using records::PlanSegmentDto;
using records::WallPosterDto;

constexpr std::string_view kMountedPosterName = "mounted-source-poster";

// Round half away from zero, saturated to 32 bits; not a number is 0.
std::int32_t saturated_cell(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value);
    // The limits are tested on the double, because converting one that does not fit in 32 bits is
    // undefined behaviour. 4.5 gives 5, -4.5 gives -5 and 1e12 gives 2147483647.
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

// Only decides whether a warning is shown. A portal is local when it names a world, has a target
// without a canonical URL, or has a urn:uuid address; a segment with just an https address is not.
bool is_local_portal(const SegmentBlueprint& segment) {
    return segment.portal_target_world_name.has_value() ||
           (segment.portal_target && !segment.portal_target->canonical_url) ||
           (segment.portal_uri && segment.portal_uri->starts_with("urn:uuid:"));
}

PlanSegmentDto segment_record(const SegmentBlueprint& segment, const std::string& room_id) {
    PlanSegmentDto out;
    // The package key serves as the id, which is why the segment_ids table in
    // apply_online_restrictions maps keys to themselves.
    out.id = segment.key;
    out.room_id = room_id;
    out.grid_x = segment.grid_x;
    out.grid_z = segment.grid_z;
    out.orientation = segment.orientation;
    out.kind = segment.kind;
    out.span = segment.span;
    out.color = segment.color;
    out.negative_color = segment.negative_color;
    out.positive_color = segment.positive_color;
    out.boundary_side = segment.boundary_side;
    out.label = segment.label;
    // No portal of an internet world leads into a local world; one to a public world keeps its address.
    if (segment.portal_target && segment.portal_target->canonical_url)
        out.internet_target_url = segment.portal_target->canonical_url;
    else if (segment.portal_uri && segment.portal_uri->starts_with("https://"))
        out.internet_target_url = segment.portal_uri;
    else
        out.internet_target_url = segment.internet_target_url;
    // world_uri is kept beside the internet address. A target without a canonical URL and with
    // world_id abc gives "urn:uuid:abc" here, while internet_target_url falls back to an https
    // portal_uri or else to the segment's own value.
    if (segment.portal_target)
        out.world_uri = segment.portal_target->canonical_url ? *segment.portal_target->canonical_url
                                                             : "urn:uuid:" + segment.portal_target->world_id;
    else
        out.world_uri = segment.portal_uri;
    out.revision = 1;
    return out;
}

struct SourceFacts {
    SourceKind kind;
    bool placeholder;
};

Result<BoxDto> box_record(const SourceObjectBlueprint& object, const std::string& room_id,
                          const ObjectIdTable& object_ids,
                          const std::unordered_map<std::string, SourceFacts>& sources) {
    const auto id = object_ids.find(object.key);
    const auto source = sources.find(object.source_key);
    // Both lookups must succeed: the id comes from the caller's table, the kind and status from
    // the manifest's sources. The same record serves as a box on the floor and, for a mounted
    // object, as the source_box inside its poster.
    if (id == object_ids.end() || source == sources.end()) return fail(ErrorKind::InvalidWorldPackage);
    BoxDto box;
    box.id = id->second;
    box.room_id = room_id;
    box.name = object.name;
    box.color = object.color;
    box.size = object.size;
    box.grid_x = object.grid_x;
    box.grid_y = object.grid_y;
    box.grid_z = object.grid_z;
    box.rotation_quarter_turns = object.rotation_quarter_turns;
    box.revision = 1;
    box.source_kind = source->second.kind;
    box.status = source->second.placeholder ? records::SourceStatus::Missing : records::SourceStatus::Available;
    return box;
}

void take_presentation(const PosterPresentationBlueprint& p, WallPosterDto& out) {
    out.body = p.body;
    out.badge = p.badge;
    out.alt_text = p.image_alt;
    out.style = p.style;
    out.frame = p.frame;
    out.image_fit = p.image_fit;
    out.text_align = p.text_align;
    out.height_meters = p.height_meters;
    out.vertical_center_meters = p.vertical_center_meters;
    out.background_color = p.background_color;
    out.text_color = p.text_color;
    out.accent_color = p.accent_color;
}

Result<void> take_asset(const PosterPresentationBlueprint& p, const PosterAssetTable& assets, WallPosterDto& out) {
    // No asset key is a normal case and leaves the asset fields as they are. A key that the table
    // lacks is an error, so no poster goes out without the picture it asks for.
    if (!p.asset_key) return {};
    const auto found = assets.find(*p.asset_key);
    if (found == assets.end()) return fail(ErrorKind::InvalidWorldPackage);
    out.asset_id = found->second.entry_id;
    out.media_url = found->second.media_url;
    return {};
}

Result<std::vector<std::string>> covered_ids(const std::string& segment_key,
                                             const std::optional<std::vector<std::string>>& covered,
                                             const std::unordered_map<std::string, std::string>& segment_ids) {
    std::vector<std::string> out;
    for (std::string_view key : rules::collect_text_slices(segment_key, covered)) {
        // The table is keyed by std::string without mixed-type lookup, so each view is copied for
        // the search. One unknown key fails the whole poster.
        const auto found = segment_ids.find(std::string(key));
        if (found == segment_ids.end()) return fail(ErrorKind::InvalidWorldPackage);
        out.push_back(found->second);
    }
    return out;
}

Result<WallPosterDto> poster_record(const PosterBlueprint& poster, const PosterAssetTable& assets,
                                    const std::unordered_map<std::string, std::string>& segment_ids) {
    const auto segment = segment_ids.find(poster.segment_key);
    if (segment == segment_ids.end()) return fail(ErrorKind::InvalidWorldPackage);
    WallPosterDto out;
    out.id = poster.key;
    out.segment_id = segment->second;
    out.covered_segment_ids = VANTAREL_TRY(covered_ids(poster.segment_key, poster.covered_segment_keys, segment_ids));
    out.side = poster.side;
    out.kind = poster.kind;
    out.title = poster.title;
    out.website_url = poster.website_url;
    out.internet_target_url = poster.internet_target_url;
    if (poster.world_target)
        out.world_uri = poster.world_target->canonical_url ? *poster.world_target->canonical_url
                                                           : "urn:uuid:" + poster.world_target->world_id;
    else
        out.world_uri = poster.world_uri;
    if (poster.kind == records::WallPosterKind::Program) out.program_linked = false;  // nothing to start online
    const PosterPresentationBlueprint presentation = rules::clone_blueprint_record(poster.presentation);
    take_presentation(presentation, out);
    VANTAREL_TRY(take_asset(presentation, assets, out));
    out.revision = 1;
    return out;
}

Result<WallPosterDto> mounted_poster_record(const SourceObjectBlueprint& object, const BoxDto& box,
                                            const PosterAssetTable& assets,
                                            const std::unordered_map<std::string, std::string>& segment_ids) {
    // The caller must have checked that object.mounted is set; it is dereferenced without a test.
    const MountedSourceBlueprint& mounting = *object.mounted;
    const auto name_space = util::Uuid::parse(object.key);
    const auto segment = segment_ids.find(mounting.segment_key);
    if (!name_space || segment == segment_ids.end()) return fail(ErrorKind::InvalidWorldPackage);
    WallPosterDto out;
    // A version 5 UUID depends only on its namespace and name, so the same object key gives the
    // same poster id in each session. This is why the key has to parse as a UUID, and why a change
    // to kMountedPosterName would change the ids.
    out.id = util::Uuid::new_v5(*name_space, kMountedPosterName).to_string();
    out.segment_id = segment->second;
    out.covered_segment_ids =
        VANTAREL_TRY(covered_ids(mounting.segment_key, mounting.covered_segment_keys, segment_ids));
    out.side = mounting.side;
    out.kind = records::WallPosterKind::Source;
    out.title = object.name;
    const PosterPresentationBlueprint presentation = rules::clone_blueprint_record(mounting.presentation);
    take_presentation(presentation, out);
    VANTAREL_TRY(take_asset(presentation, assets, out));
    // The name's extension is only consulted for a file source; any other kind gets None.
    out.source_media_kind = box.source_kind == SourceKind::File
                                ? storage::classify_wall_media_extension(object.name, true)
                                : records::SourceMediaKind::None;
    // The whole box travels inside the poster, since a mounted object is not listed in view.boxes.
    out.source_box = box;
    out.revision = 1;
    return out;
}

rules::BoxPlacement placement_of(const SourceObjectBlueprint& object) {
    return {object.grid_x, object.grid_y, object.grid_z, object.rotation_quarter_turns, object.size};
}

// The free cell nearest the entry cell for a high box on the floor: candidates by squared distance,
// then x, then z.
std::optional<rules::Cell> return_portal_cell(rules::RoomSize room, std::int32_t ex, std::int32_t ez,
                                              std::span<const rules::BoxPlacement> boxes,
                                              std::span<const rules::PlanSegmentPlacement> walls,
                                              std::span<const records::StorageContainerDto> containers) {
    std::vector<std::tuple<std::int64_t, std::int32_t, std::int32_t>> candidates;
    // max keeps a negative side from becoming a huge unsigned count. Such a room has no candidates
    // and ends at nullopt.
    candidates.reserve(static_cast<std::size_t>(std::max(room.width, 0)) *
                       static_cast<std::size_t>(std::max(room.depth, 0)));
    for (std::int32_t x = 0; x < room.width; ++x)
        for (std::int32_t z = 0; z < room.depth; ++z) {
            const std::int64_t dx = std::int64_t{x} - ex;
            const std::int64_t dz = std::int64_t{z} - ez;
            candidates.emplace_back(dx * dx + dz * dz, x, z);
        }
    // Tuples compare from left to right, so ties have a fixed order. From entry cell (4, 4) the
    // search tries (4, 4), then (3, 4), (4, 3), (4, 5) and (5, 4). An entry cell outside the room
    // still works, as only cells inside are listed.
    std::sort(candidates.begin(), candidates.end());
    for (const auto& [distance, x, z] : candidates) {
        (void)distance;
        const rules::BoxPlacement portal{x, 0, z, 0, records::BoxSize::High};
        if (!rules::check_box_fit(portal, room, boxes, walls, false)) continue;
        const rules::FloorRect rect = rules::box_rect(portal);
        // check_box_fit is given no containers, so overlap with them is tested here by floor
        // rectangle.
        const bool under_container = std::any_of(containers.begin(), containers.end(), [&](const auto& container) {
            return rules::container_rect(container).overlaps(rect);
        });
        if (!under_container) return rules::Cell{x, z};
    }
    return std::nullopt;
}

}  // namespace

// Maps each object key to itself, for a caller that keeps the package's keys as box ids. Another
// table can give other ids, but it must hold every object, or box_record fails.
ObjectIdTable object_ids_of(const WorldBlueprint& world) {
    ObjectIdTable ids;
    for (const auto& object : world.objects) ids.emplace(object.key, object.key);
    return ids;
}

Result<records::InternetWorldSessionDto> apply_online_restrictions(const WorldPackageManifest& manifest,
                                                                   std::string session_id, std::string source_url,
                                                                   const ObjectIdTable& object_ids,
                                                                   std::vector<records::InternetSourceDto> sources,
                                                                   const PosterAssetTable& poster_assets) {
    const WorldBlueprint& world = manifest.world;
    // A package without an id gets a fresh one on each call. The room, boxes, segments and
    // cabinets all refer to this value, so it is fixed once here.
    const std::string world_id = world.id ? *world.id : util::Uuid::new_v7().to_string();

    records::InternetWorldSessionDto view;
    view.session_id = std::move(session_id);
    view.world_id = world_id;
    view.source_url = std::move(source_url);
    view.profile = "web";
    view.persistent = false;
    view.sandboxed = true;

    records::WorldDto& room = view.room;
    // A package whose extensions do not validate ends here, before any record is built.
    room.ceiling_style = VANTAREL_TRY(package::validate_ceiling_style_extension(manifest));
    room.floor_material = VANTAREL_TRY(package::validate_floor_material_extension(manifest));
    room.id = world_id;
    room.name = world.name;
    room.grid_width = world.grid_width;
    room.grid_depth = world.grid_depth;
    room.ceiling_color = world.ceiling_color;
    room.floor_color = world.floor_color;
    room.boundary_north_color = world.boundary_north_color;
    room.boundary_south_color = world.boundary_south_color;
    room.boundary_west_color = world.boundary_west_color;
    room.boundary_east_color = world.boundary_east_color;
    room.password_protected = false;
    room.entry_x = room.player_x = world.entry_pose.x;
    room.entry_z = room.player_z = world.entry_pose.z;
    room.entry_yaw = room.player_yaw = world.entry_pose.yaw;
    room.revision = 1;

    std::unordered_map<std::string, std::string> segment_ids;
    for (const auto& segment : world.segments) segment_ids.emplace(segment.key, segment.key);
    std::vector<PlanSegmentDto> segments;
    for (const auto& segment : world.segments) segments.push_back(segment_record(segment, world_id));

    std::unordered_map<std::string, SourceFacts> source_facts;
    for (const auto& source : world.sources)
        source_facts.emplace(source.key,
                             SourceFacts{source.kind, source.availability == SourceAvailability::Placeholder});
    std::vector<rules::BoxPlacement> footprints;
    for (const auto& object : world.objects) {
        // Mounted objects hang on a wall: they take no floor space and so add neither a box nor a
        // footprint. They become wall posters further down.
        if (object.mounted) continue;
        view.boxes.push_back(VANTAREL_TRY(box_record(object, world_id, object_ids, source_facts)));
        footprints.push_back(placement_of(object));
    }

    records::FloorPlanDto& plan = view.floor_plan;
    // The package's own posters come first, then those made from mounted objects, each group in
    // manifest order.
    for (const auto& poster : world.wall_posters)
        plan.wall_posters.push_back(VANTAREL_TRY(poster_record(poster, poster_assets, segment_ids)));
    for (const auto& object : world.objects) {
        if (!object.mounted) continue;
        const BoxDto box = VANTAREL_TRY(box_record(object, world_id, object_ids, source_facts));
        plan.wall_posters.push_back(VANTAREL_TRY(mounted_poster_record(object, box, poster_assets, segment_ids)));
    }

    std::vector<rules::PlanSegmentPlacement> walls;
    for (const auto& segment : world.segments)
        walls.push_back({segment.grid_x, segment.grid_z, segment.span, segment.orientation});
    const rules::RoomSize size{world.grid_width, world.grid_depth};
    std::vector<records::StorageContainerDto> containers;
    // A container is tested against those accepted before it and joins the list only after its own
    // test, so it is not compared with itself.
    for (const auto& container : world.storage_containers) {
        records::StorageContainerDto record;
        record.id = container.key;
        record.room_id = world_id;
        record.kind = container.kind;
        record.grid_x = container.grid_x;
        record.grid_z = container.grid_z;
        record.rotation_quarter_turns = container.rotation_quarter_turns;
        record.revision = 1;
        // Boxes are not tested here: a box on a shelf stands inside its cabinet.
        if (!rules::validate_container_placement(record, size, {}, walls, containers))
            return fail(ErrorKind::InvalidCabinetPlacement);
        containers.push_back(std::move(record));
    }

    // The pose is measured from the room's centre, the cell from its corner. With a width of 9 and
    // x = 0 the result is 4, the middle cell; with a width of 10 it is 4.5, which rounds to 5.
    const std::int32_t ex = saturated_cell(world.grid_width * 0.5 + world.entry_pose.x - 0.5);
    const std::int32_t ez = saturated_cell(world.grid_depth * 0.5 + world.entry_pose.z - 0.5);
    const auto cell = return_portal_cell(size, ex, ez, footprints, walls, containers);
    // Without a free cell the whole call fails, so each view that is returned contains a return
    // portal.
    if (!cell) return Unexpected(CoreError::invalid_world_package(std::string(kNoReturnPortalCell)));
    BoxDto portal;
    portal.id = util::Uuid::new_v7().to_string();
    portal.room_id = world_id;
    portal.name = kReturnPortalName;
    portal.color = kReturnPortalColor;
    portal.size = records::BoxSize::High;
    portal.grid_x = cell->x;
    portal.grid_z = cell->z;
    portal.revision = 1;
    portal.source_kind = SourceKind::File;
    portal.status = records::SourceStatus::Available;
    // The id is copied before the portal is moved into the list; afterwards portal no longer holds
    // it reliably.
    view.return_portal_id = portal.id;
    view.boxes.push_back(std::move(portal));

    // Locks are not carried into the view; the warning is the only trace of them.
    if (!world.door_locks.empty()) view.warnings.emplace_back(kDoorLockWarning);
    if (std::any_of(world.segments.begin(), world.segments.end(), is_local_portal))
        view.warnings.emplace_back(kLocalPortalWarning);
    if (std::any_of(world.wall_posters.begin(), world.wall_posters.end(), [](const PosterBlueprint& p) {
            using records::WallPosterKind;
            return p.kind == WallPosterKind::Website || p.kind == WallPosterKind::Terminal ||
                   p.kind == WallPosterKind::Program;
        }))
        view.warnings.emplace_back(kDisplayOnlyPosterWarning);

    plan.room_id = world_id;
    plan.grid_width = world.grid_width;
    plan.grid_depth = world.grid_depth;
    // boundary_side decides which list a segment joins. The records are moved out, so segments
    // must not be used after this loop.
    for (auto& segment : segments)
        (segment.boundary_side ? plan.boundary_segments : plan.segments).push_back(std::move(segment));
    for (const auto& line : world.floor_lines)
        plan.floor_lines.push_back({line.key, world_id, line.start_grid_x, line.start_grid_z, line.end_grid_x,
                                    line.end_grid_z, line.color, 1});
    plan.lights = rules::internet_world_plan_lights(world.lights, world_id);
    // Moved only now, because the portal search above still needed the containers.
    plan.cabinets = std::move(containers);
    view.sources = std::move(sources);
    return view;
}

}  // namespace vantarel::internet
