/*
 * Writes a package into the database as one new world. import_world_package_database opens a
 * transaction, runs write_world in it and commits at the end, so an error in any step returns
 * before the commit. The steps share an ImportContext: insert_room sets the world id and time
 * stamp, the plan step fills the map from package keys to segment ids, and the source step does
 * the same for sources. Objects and posters read those maps, so the order in write_world matters.
 */
#include "storage/package_import/world_package_database.hpp"

#include <utility>

#include "json/describe.hpp"
#include "rules/user_text.hpp"
#include "storage/containers/container_rows.hpp"
#include "storage/database/database.hpp"
#include "storage/floor_plan/boundary_segments.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "storage/package_import/imported_world_standard.hpp"
#include "storage/package_import/world_package_rows.hpp"
#include "storage/posters/posters.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {

namespace package_import {

// Links a stored entity to its key in the package. It uses `world_id`, so it can be called only
// after insert_room has set that.
Result<void> ImportContext::identity(std::string_view kind, std::string_view entity_id, std::string_view key) const {
    return write_world_standard_identity(c, world_id, kind, entity_id, key, ExistingStandardRow::Refuse);
}

// Turns a refused insert into an error that names the package object and field. Just CHECK and
// foreign key refusals are treated this way, since they point at the package's data; other
// failures stay plain database errors.
Result<void> refused_as_invariant(SqlResult<void> inserted, std::string_view key, std::string_view member) {
    if (inserted) return {};
    // The extended code is held as decimal text. SQLite forms it from the base code 19 plus 256
    // times a subcode: 19 + 256 = 275 and 19 + 3 * 256 = 787.
    const auto& code = inserted.error().result_code();
    // SQLITE_CONSTRAINT_CHECK and SQLITE_CONSTRAINT_FOREIGNKEY.
    if (inserted.error().is_engine_error() &&
        (code == std::optional<std::string>("275") || code == std::optional<std::string>("787")))
        return Unexpected(
            CoreError::database_invariant("object " + std::string(key) + ", field " + std::string(member)));
    return Unexpected(CoreError::database(std::move(inserted).error()));
}

}  // namespace package_import

namespace {

using package_import::ImportContext;
using records::world::SegmentBlueprint;

constexpr std::string_view kOperation = "import";
constexpr int kMaxNameAttempts = 10'000;
constexpr std::size_t kMaxWorldNameCharacters = 80;

// An empty result stands for "no target"; import_interior_segment tests for that before it falls
// back to the portal URI.
std::string link_target_of(const std::optional<records::package::WorldDeepLinkBlueprint>& target) {
    return target ? world_link_target(*target) : std::string();
}

// The first of: the target's canonical URL, a URI that is an https address, the package's internet target.
std::optional<std::string_view> internet_target_of(
    const std::optional<records::package::WorldDeepLinkBlueprint>& target, const std::optional<std::string>& uri,
    const std::optional<std::string>& internet_target) {
    // The returned views point into the segment blueprint, so it must outlive the row they are put
    // in.
    if (target && target->canonical_url) return std::string_view(*target->canonical_url);
    if (uri && uri->starts_with("https://")) return std::string_view(*uri);
    if (internet_target) return std::string_view(*internet_target);
    return std::nullopt;
}

// The stored world a door leads to: by its standard identity or local id, never the new world itself.
Result<std::optional<std::string>> resolve_portal_world(const ImportContext& import, const SegmentBlueprint& segment) {
    // A portal target wins over a portal URI. The URI counts only in its "urn:uuid:" form, whose
    // prefix is nine characters long: "urn:uuid:abc" is looked up as "abc". Other URIs, such as
    // web addresses, lead to no stored world.
    std::string lookup;
    if (segment.portal_target)
        lookup = segment.portal_target->world_id;
    else if (segment.portal_uri && segment.portal_uri->size() >= 9 && segment.portal_uri->starts_with("urn:uuid:"))
        lookup = segment.portal_uri->substr(9);
    else
        return std::optional<std::string>();
    auto found = VANTAREL_TRY(find_world_by_reference(import.c, lookup));
    // The new world's row and identity already exist at this point, so a door that names its own
    // package's world could find it. Such a door gets no local target, but its link is still
    // written by the caller.
    if (found == import.world_id) return std::optional<std::string>();
    return found;
}

Result<void> import_boundary_segment(ImportContext& import, const SegmentBlueprint& segment) {
    // The caller has checked that the side is set; reading an empty optional here would be
    // undefined.
    const records::BoundaryWallSide side = *segment.boundary_side;
    // North and south walls run along x, so their segments are numbered by `grid_x`; the other
    // sides use `grid_z`. A north segment at x 4, z 0 has position 4, a west one at x 0, z 7 has
    // position 7.
    const bool along_x = side == records::BoundaryWallSide::North || side == records::BoundaryWallSide::South;
    const std::string id = format_boundary_segment_id(import.world_id, side, along_x ? segment.grid_x : segment.grid_z);
    // Boundary segments get an id built from world, side and position instead of a random one. No
    // face for that id means the position does not fit the world, and the package is refused.
    const auto face = VANTAREL_TRY(ensure_boundary_wall_segment(import.c, id));
    if (!face) return fail(ErrorKind::InvalidWorldPackage);
    import.segments.insert_or_assign(segment.key, id);
    return import.identity("segment", id, segment.key);
}

// Stores a wall, door or window inside the world, then its package key and, if it has one, its
// world link.
Result<void> import_interior_segment(ImportContext& import, const SegmentBlueprint& segment) {
    const std::string id = util::Uuid::new_v7().to_string();
    const std::string link_target = link_target_of(segment.portal_target);
    // Finding no stored world is not an error: the door is imported without a local target.
    const auto portal_world = VANTAREL_TRY(resolve_portal_world(import, segment));
    NewSegmentRow row;
    row.id = id;
    row.room_id = import.world_id;
    row.grid_x = segment.grid_x;
    row.grid_z = segment.grid_z;
    row.orientation = segment.orientation;
    // A window is stored as a "wall" with the window flag set. So Door gives "door" and false,
    // Window gives "wall" and true, and any other kind gives "wall" and false.
    row.kind = segment.kind == records::PlanSegmentKind::Door ? "door" : "wall";
    row.is_window = segment.kind == records::PlanSegmentKind::Window;
    row.span = segment.span;
    row.color = segment.color;
    row.negative_color = segment.negative_color;
    row.positive_color = segment.positive_color;
    if (segment.label) row.label = *segment.label;
    row.now = import.now;
    if (portal_world) row.portal_target_room_id = *portal_world;
    row.internet_target_url =
        internet_target_of(segment.portal_target, segment.portal_uri, segment.internet_target_url);
    VANTAREL_TRY(package_import::refused_as_invariant(insert_segment_row(import.c, row), segment.key,
                                                      "world.segments[].portalUri/portalTarget"));
    import.segments.insert_or_assign(segment.key, id);
    VANTAREL_TRY(import.identity("segment", id, segment.key));
    // At most one link is written. The target's link comes first, and the portal URI is stored as
    // it stands just when there is no target. Unlike for wall posters, the link follows the row
    // here.
    if (!link_target.empty())
        return write_world_uri_link(import.c, import.world_id, "segment", id, link_target, ExistingStandardRow::Refuse);
    if (segment.portal_uri)
        return write_world_uri_link(import.c, import.world_id, "segment", id, *segment.portal_uri,
                                    ExistingStandardRow::Refuse);
    return {};
}

// Imports segments, floor lines, lights and storage containers. Only segment ids are kept in the
// context, because later steps refer to segments by package key; the other elements just get their
// identity rows.
Result<void> import_plan(ImportContext& import) {
    const auto& world = import.world();
    for (const SegmentBlueprint& segment : world.segments) {
        if (segment.boundary_side)
            VANTAREL_TRY(import_boundary_segment(import, segment));
        else
            VANTAREL_TRY(import_interior_segment(import, segment));
    }
    for (const auto& line : world.floor_lines) {
        records::FloorLineDto row;
        row.id = util::Uuid::new_v7().to_string();
        row.room_id = import.world_id;
        row.start_grid_x = line.start_grid_x;
        row.start_grid_z = line.start_grid_z;
        row.end_grid_x = line.end_grid_x;
        row.end_grid_z = line.end_grid_z;
        row.color = line.color;
        VANTAREL_TRY(insert_floor_line(import.c, row, import.now));
        VANTAREL_TRY(import.identity("floor_line", row.id, line.key));
    }
    for (const auto& light : world.lights) {
        records::PlanLightDto row;
        row.id = util::Uuid::new_v7().to_string();
        row.room_id = import.world_id;
        row.grid_x = light.grid_x;
        row.grid_z = light.grid_z;
        VANTAREL_TRY(insert_plan_light(import.c, row, import.now));
        VANTAREL_TRY(import.identity("light", row.id, light.key));
    }
    // A container takes its kind, position and rotation from the package under a new id.
    for (const auto& container : world.storage_containers) {
        records::StorageContainerDto row;
        row.id = util::Uuid::new_v7().to_string();
        row.room_id = import.world_id;
        row.kind = container.kind;
        row.grid_x = container.grid_x;
        row.grid_z = container.grid_z;
        row.rotation_quarter_turns = container.rotation_quarter_turns;
        VANTAREL_TRY(insert_container_row(import.c, row, import.now));
        VANTAREL_TRY(import.identity("storage_container", row.id, container.key));
    }
    return {};
}

// Creates the world row and, on the way, sets `world_id` and `now` in the context. Each later step
// stores these, so this has to be the first one that writes.
Result<void> insert_room(ImportContext& import, std::string_view name) {
    const auto& world = import.world();
    // Read before the insert, so that the new world's own row does not influence the result.
    const std::int64_t sort_order = VANTAREL_TRY(next_world_sort_order(import.c));
    import.world_id = util::Uuid::new_v7().to_string();
    import.now = now_unix_millis();
    // Style and material arrive as results that may hold an error. Both are checked before the row
    // is filled, since the dereferences below need a value.
    if (!import.inputs.ceiling_style) return Unexpected(std::move(import.inputs.ceiling_style).error());
    if (!import.inputs.floor_material) return Unexpected(std::move(import.inputs.floor_material).error());
    NewWorldRow row;
    row.id = import.world_id;
    row.name = name;
    row.sort_order = sort_order;
    row.grid_width = world.grid_width;
    row.grid_depth = world.grid_depth;
    row.ceiling_color = world.ceiling_color;
    row.ceiling_style = json::wire_name(*import.inputs.ceiling_style);
    row.floor_color = world.floor_color;
    row.floor_material = json::wire_name(*import.inputs.floor_material);
    row.boundary_north_color = world.boundary_north_color;
    row.boundary_south_color = world.boundary_south_color;
    row.boundary_west_color = world.boundary_west_color;
    row.boundary_east_color = world.boundary_east_color;
    // The entry pose and the resume pose are separate: the latter fills the player columns.
    row.entry_x = world.entry_pose.x;
    row.entry_z = world.entry_pose.z;
    row.entry_yaw = world.entry_pose.yaw;
    row.player_x = world.resume_pose.x;
    row.player_z = world.resume_pose.z;
    row.player_yaw = world.resume_pose.yaw;
    row.now = import.now;
    return insert_world_row(import.c, row);
}

// Runs the whole import on the context's connection and returns the new world's id. The order
// follows the dependencies: the world row first, the plan before anything that hangs on walls, and
// sources before objects.
Result<std::string> write_world(ImportContext& import) {
    const std::string name = VANTAREL_TRY(choose_imported_world_name(import.c, import.world().name));
    VANTAREL_TRY(insert_room(import, name));
    // A package without a world id fails after the row is inserted; the error leaves the
    // transaction uncommitted.
    if (!import.world().id) return fail(ErrorKind::InvalidWorldPackage);
    // Recorded ahead of the plan, so the world's identity is already in place when door targets
    // are looked up.
    VANTAREL_TRY(import.identity("world", import.world_id, *import.world().id));
    VANTAREL_TRY(import_world_standard_metadata(import.c, import.world_id, import.manifest, import.now));
    VANTAREL_TRY(import_plan(import));
    VANTAREL_TRY(package_import::import_sources(import));
    VANTAREL_TRY(package_import::import_objects(import));
    VANTAREL_TRY(package_import::import_wall_posters(import));
    return import.world_id;
}

}  // namespace

// Finds a free name by adding " (imported)", then " (imported 2)", " (imported 3)" and so on. It
// should run on the connection that inserts the world, as write_world does, so that the check and
// the insert share one transaction.
Result<std::string> choose_imported_world_name(Connection& c, std::string_view package_name) {
    const std::string base = VANTAREL_TRY(rules::validate_world_name(package_name));
    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        const std::string suffix = attempt == 1 ? " (imported)" : " (imported " + std::to_string(attempt) + ")";
        // The suffix is kept whole and the base is cut to fit 80 characters. " (imported)" has 11,
        // leaving 69 for the base; " (imported 2)" has 13, leaving 67. The suffix is plain ASCII,
        // so its byte size equals its character count.
        const std::size_t room = kMaxWorldNameCharacters > suffix.size() ? kMaxWorldNameCharacters - suffix.size() : 0;
        const std::string_view kept = util::truncate_scalars(base, room);
        // Trimmed after the cut, because a cut that falls just behind a space would otherwise
        // leave two spaces before the bracket.
        std::string candidate(util::trim_white_space(kept));
        candidate += suffix;
        if (VANTAREL_TRY(count_worlds_named(c, candidate)) == 0) return candidate;
    }
    // Reached when all 10,000 candidates are taken, which is reported as an invalid name.
    return fail(ErrorKind::InvalidWorldName);
}

// The lambda calls the overload that takes a connection, so this does not call itself.
Result<std::int64_t> count_worlds(DatabasePool& pool) {
    return run_on_pool(pool, [](Connection& c) { return count_worlds(c); });
}

// `inputs` is taken by value, because the steps move errors and check results out of it.
Result<std::string> import_world_package_database(DatabasePool& pool,
                                                  const records::world::WorldPackageManifest& manifest,
                                                  const std::map<std::string, std::string>& poster_asset_bytes,
                                                  PackageImportInputs inputs, std::string_view correlation_id) {
    auto transaction =
        VANTAREL_TRY(begin_storage_transaction(pool, kOperation, "begin_database_publication", correlation_id));
    const std::string world_id = VANTAREL_TRY(run_in(transaction, [&](Connection& c) -> Result<std::string> {
        // World id, time stamp and both key maps start out empty or zero; insert_room and the
        // import steps fill them.
        ImportContext import{c, manifest, poster_asset_bytes, inputs, {}, 0, {}, {}};
        return write_world(import);
    }));
    // The id is returned only after the commit has succeeded, so a caller that gets one can rely
    // on the world being stored.
    VANTAREL_TRY(
        commit_storage_transaction(std::move(transaction), kOperation, "commit_database_publication", correlation_id));
    return world_id;
}

}  // namespace vantarel::storage
