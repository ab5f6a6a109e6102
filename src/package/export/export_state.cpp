/*
 * Reads a stored room and assembles everything its package needs: the validated manifest, the
 * artwork files and the list of source contents to include. collect_export_world_state first
 * completes the export keys, since each later step names its entities through them. It then maps
 * segments, collects artwork, and resolves posters and source placements against both. The feature
 * flags, conformance level and omissions are derived from the finished world rather than tracked
 * along the way. The manifest is validated last, and a failure at any step returns an error
 * instead of a partial state.
 */
#include "package/export/export_state.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "managed_fs/folder_entry_registry.hpp"
#include "managed_fs/import_cleanup.hpp"
#include "package/export/export_entities.hpp"
#include "package/export/room_blueprint.hpp"
#include "package/package_errors.hpp"
#include "package/package_paths.hpp"
#include "package/spatial_chunks.hpp"
#include "package/world_validation.hpp"
#include "records/package/extension_ids.hpp"
#include "records/world/extensions.hpp"
#include "rules/generated_records.hpp"
#include "rules/image_header.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/managed/managed.hpp"
#include "storage/package_export/export_rows.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "storage/worlds/worlds.hpp"
#include "util/hex.hpp"
#include "util/sha.hpp"
#include "util/time.hpp"

namespace vantarel::package {
namespace {

namespace world = records::world;
using records::package::ConformanceLevel;
using records::package::PackageContentMode;

// Any type other than PNG and JPEG gets webp, so the caller has to pass a type that image sniffing
// has recognised.
std::string_view extension_of(std::string_view mime_type) {
    if (mime_type == "image/png") return "png";
    if (mime_type == "image/jpeg") return "jpg";
    return "webp";
}

// The artwork of every poster, checked against what was recorded for it: the asset keys, the
// `posterAssets` declarations and the bytes that go into the archive.
struct Artwork {
    // An empty value marks artwork that is known but not exported; a missing entry means the
    // artwork was not collected at all.
    AssetKeyMap keys;
    std::vector<world::PosterAssetBlueprint> declarations;
    std::vector<PosterAssetPayload> files;
};

// Must run before posters and placements are mapped, because both resolve their artwork through
// the keys gathered here.
Result<Artwork> collect_artwork(const storage::LocalState& state, const records::FloorPlanDto& plan,
                                const ExportKeys& keys) {
    Artwork artwork;
    for (const auto& poster : plan.wall_posters) {
        // Artwork named by several posters is read and declared once, at the first poster that
        // names it.
        if (!poster.asset_id || artwork.keys.contains(*poster.asset_id)) continue;
        auto row = VANTAREL_TRY(storage::read_export_poster_asset(*state.database, *poster.asset_id));
        if (!row) return Unexpected(CoreError(ErrorKind::CorruptData));
        // Artwork that stays on this device: the poster travels without it.
        if (row->storage_scope == "local_world") {
            artwork.keys.emplace(*poster.asset_id, std::nullopt);
            continue;
        }
        const bool mounted = poster.kind == records::WallPosterKind::Source;
        // The count and the copy are taken before the row's bytes are moved into the sniffer,
        // which consumes them.
        const std::size_t byte_count = row->bytes.size();
        std::string bytes(row->bytes.begin(), row->bytes.end());
        auto image = rules::sniff_image_header(std::move(row->bytes));
        if (!image) return Unexpected(CoreError(ErrorKind::CorruptData));
        // The recorded values are compared with what the bytes themselves show, so a file changed
        // or swapped since it was stored is not exported under its old record. The digest lengths
        // are compared before std::equal, which would otherwise read past the end of a shorter
        // second range.
        const bool as_recorded =
            row->poster_owner == (mounted ? "source" : "normal") && row->poster_id == poster.id &&
            row->size_bytes == static_cast<std::int64_t>(byte_count) && row->digest.size() == image->digest.size() &&
            std::equal(row->digest.begin(), row->digest.end(), image->digest.begin()) && row->width == image->width &&
            row->height == image->height && row->mime_type == image->mime_type;
        if (!as_recorded) return Unexpected(CoreError(ErrorKind::CorruptData));

        const std::string key = keys.key("poster_asset", row->id);
        const std::string digest = util::hex_lower(util::ByteView(image->digest.data(), image->digest.size()));
        // The path is made from the content, for example assets/sha256-, the digest in hex, then
        // .png. Two assets with identical bytes therefore share a path, while their keys are made
        // from their row ids.
        const std::string uri = "assets/sha256-" + digest + "." + std::string(extension_of(image->mime_type));
        artwork.keys.emplace(row->id, key);
        world::PosterAssetBlueprint declaration;
        declaration.key = key;
        declaration.uri = uri;
        declaration.mime_type = row->mime_type;
        declaration.size_bytes = byte_count;
        declaration.sha256 = digest;
        declaration.width_pixels = image->width;
        declaration.height_pixels = image->height;
        artwork.declarations.push_back(std::move(declaration));
        artwork.files.push_back({key, uri, row->mime_type, std::move(bytes), digest, image->width, image->height});
    }
    return artwork;
}

// One appearance of a source in the room. The mounted part is filled only when the source hangs on
// a wall; for a box in the room both optionals stay empty.
struct Placement {
    std::string object_id;
    records::BoxDto box;
    std::optional<world::MountedSourceBlueprint> mounted;
    std::optional<records::WallPosterVideoSettings> video;
};

// The source lists and counts go by source key, the videos by object key, because one source can
// be shown by several objects with different settings.
struct Placements {
    std::vector<world::SourceBlueprint> sources;
    std::vector<world::SourceObjectBlueprint> objects;
    std::map<std::string, std::size_t> per_source;
    std::map<std::string, records::WallPosterVideoSettings> videos;  // by object key
    std::vector<IncludedSourceContent> included;
};

// Gathers boxes and mounted sources into one list, filters and sorts it, then emits one object per
// placement and one source per distinct key. Content to include is listed only when
// include_sources is set; otherwise the sources go out as placeholders.
Result<Placements> plan_placements(const storage::LocalState& state, std::string_view room_id,
                                   const storage::WorldViewDto& view,
                                   const std::map<std::string, std::string>& segment_keys,
                                   const AssetKeyMap& asset_keys, const ExportKeys& keys, bool include_sources) {
    const auto rows = VANTAREL_TRY(storage::read_portable_source_rows(*state.database, room_id));

    std::vector<Placement> placements;
    for (const auto& box : view.boxes) placements.push_back({box.id, box, std::nullopt, std::nullopt});
    for (const auto& poster : view.floor_plan.wall_posters) {
        // A source poster without a box has nothing to place and is passed over without an error.
        if (poster.kind != records::WallPosterKind::Source || !poster.source_box) continue;
        const auto anchor = segment_keys.find(poster.segment_id);
        if (anchor == segment_keys.end()) return Unexpected(CoreError(ErrorKind::CorruptData));
        world::MountedSourceBlueprint mounted;
        mounted.segment_key = anchor->second;
        mounted.side = poster.side;
        mounted.covered_segment_keys = VANTAREL_TRY(map_covered_segment_keys(poster.covered_segment_ids, segment_keys));
        mounted.presentation = VANTAREL_TRY(resolve_export_reference(poster, asset_keys));
        placements.push_back({poster.source_box->id, *poster.source_box, std::move(mounted), poster.video_settings});
    }
    // Has to come before the lookups below, which use rows.at and would throw for an object
    // without a row.
    std::erase_if(placements, [&](const Placement& p) { return !rows.contains(p.object_id); });
    // The managed root's top-level items: the folders imports published into travel only as the worlds
    // they hold, and every other item only under its own box, never again inside the workspace box.
    std::map<std::string, std::string> top_level_names;  // by source id
    // Without a managed root the map stays empty, and no placement is filtered or left out by its
    // name.
    if (state.managed_root)
        for (auto& item : VANTAREL_TRY(storage::read_managed_top_level_source_paths(*state.database)))
            top_level_names.emplace(std::move(item.id), item.path.filename().string());
    // Null means that the source is not a top-level item of the managed root. The pointer refers
    // into top_level_names, which must not change while it is in use.
    const auto top_level_name = [&](const Placement& p) -> const std::string* {
        const auto found = top_level_names.find(rows.at(p.object_id).source_id);
        return found == top_level_names.end() ? nullptr : &found->second;
    };
    std::erase_if(placements, [&](const Placement& p) {
        const std::string* name = top_level_name(p);
        return name && managed_fs::is_imported_world_folder_name(*name);
    });
    // Sorting by object id makes the output independent of the order in which the view lists boxes
    // and posters. It also settles which placement comes first for a shared source key, and so
    // which one supplies the content.
    std::stable_sort(placements.begin(), placements.end(),
                     [](const Placement& a, const Placement& b) { return a.object_id < b.object_id; });
    // Collected after the filters and completed before the main loop, because the workspace root
    // needs the full list whichever position its own placement has.
    std::vector<std::string> own_box_names;
    for (const auto& placement : placements)
        if (const std::string* name = top_level_name(placement)) own_box_names.push_back(*name);

    Placements out;
    // Two sources may carry one key (an imported copy keeps the key of the source it was copied from,
    // which can be shown in the same world): the package holds that source once, its content taken from
    // the first, and every object names it.
    std::set<std::string> included_keys;
    // Keys are made from stored ids, so the local path of a source appears only in the content
    // list and not in the blueprint records built here.
    for (auto& placement : placements) {
        const storage::PortableSourceRow& row = rows.at(placement.object_id);
        const std::string source_key = keys.key("source", row.source_id);
        const std::string object_key = keys.key("source_object", placement.object_id);
        std::string archive_folder;
        if (include_sources) {
            // The display name becomes a folder or file name in the archive, so a name that is not
            // a plain path component ends the export. A layout-only export does not build this
            // path and skips the check.
            if (!check_safe_path_component(row.display_name))
                return Unexpected(CoreError(ErrorKind::UnsafeWorldPackage));
            archive_folder = "content/" + source_key + "/" + row.display_name;
            // The insertion succeeds only for the first placement with this key; later ones reuse
            // the content already listed.
            if (included_keys.insert(source_key).second) {
                // The source is looked at again before its content is listed. If a file has become
                // a folder since it was recorded, or the reverse, the export stops.
                const auto checked = VANTAREL_TRY(storage::refresh_source_status(state, row.source_id));
                if (checked.is_file != (row.source_kind == records::SourceKind::File))
                    return Unexpected(CoreError(ErrorKind::CorruptData));
                IncludedSourceContent content;
                content.source_key = source_key;
                content.archive_folder = archive_folder;
                content.native_path = checked.path;
                content.kind = row.source_kind;
                // Only the managed root itself holds the folder of this device's world content at its top.
                if (state.managed_root) {
                    const auto below = managed_fs::path_relative_below(checked.path, *state.managed_root);
                    // An empty relative path means that the source is the managed root itself. Its
                    // content then leaves out the items that have their own boxes, which would
                    // otherwise be packed twice.
                    content.is_workspace_root = below && below->empty();
                    if (content.is_workspace_root) content.names_left_out = own_box_names;
                }
                out.included.push_back(std::move(content));
            }
        }
        // Counted before the test below, so the value 1 marks the first object of a source. Three
        // objects showing one source give a count of 3, one source record and three object
        // records.
        ++out.per_source[source_key];
        if (placement.video) out.videos.insert_or_assign(object_key, *placement.video);
        if (out.per_source[source_key] == 1) {
            world::SourceBlueprint source;
            source.key = source_key;
            source.display_name = row.display_name;
            source.kind = row.source_kind;
            // The URI is set only when the content travels, in step with the availability below.
            if (include_sources) source.uri = archive_folder;
            source.availability =
                include_sources ? world::SourceAvailability::Included : world::SourceAvailability::Placeholder;
            out.sources.push_back(std::move(source));
        }
        world::SourceObjectBlueprint object;
        object.key = object_key;
        object.source_key = source_key;
        object.name = placement.box.name;
        object.color = placement.box.color;
        object.size = placement.box.size;
        object.grid_x = placement.box.grid_x;
        object.grid_y = placement.box.grid_y;
        object.grid_z = placement.box.grid_z;
        object.rotation_quarter_turns = placement.box.rotation_quarter_turns;
        // The placement gives up its mounted part here, so nothing after this line may read it.
        object.mounted = std::move(placement.mounted);
        out.objects.push_back(std::move(object));
    }
    return out;
}

// Stores an extension under its id, replacing an earlier value with the same id. A value that
// cannot be turned into JSON is reported as an invalid package.
template <class Extension>
Result<void> add_extension(std::map<std::string, json::Tree>& extensions, std::string_view id, const Extension& value) {
    auto tree = value.to_json_value();
    if (!tree) return invalid_world_package_detail(std::move(tree).error());
    extensions.insert_or_assign(std::string(id), std::move(*tree));
    return {};
}

}  // namespace

// The steps depend on their order: keys before entities, segment keys and artwork before posters
// and placements, and the complete world before the manifest flags.
Result<ExportWorldState> collect_export_world_state(const storage::LocalState& state, std::string_view room_id,
                                                    bool include_sources) {
    storage::DatabasePool& pool = *state.database;
    const storage::WorldViewDto view = VANTAREL_TRY(storage::load_world_view(pool, room_id));

    ExportKeys keys;
    keys.identities = VANTAREL_TRY(storage::read_identity_rows(pool, room_id));
    const std::string world_id = derive_world_standard_id(keys.identities, room_id);
    // derive_world_standard_id hands back a stored identity unchecked, so this is where one that
    // is not a canonical UUID is caught. The parsed value is the namespace for name-based keys and
    // must be set before the first key is made.
    auto world_uuid = util::Uuid::parse_canonical(world_id);
    if (!world_uuid) return Unexpected(CoreError(ErrorKind::CorruptData));
    keys.world_uuid = *world_uuid;

    const auto metadata = VANTAREL_TRY(storage::read_world_standard_metadata(pool, room_id));
    std::optional<records::package::WorldDeepLinkBlueprint> derived_from;
    // A world without a recorded origin is fine, but an origin that is present and cannot be
    // parsed stops the export.
    if (metadata.derived_from_json) {
        auto link = records::package::WorldDeepLinkBlueprint::from_json_text(*metadata.derived_from_json);
        if (!link) return Unexpected(CoreError(ErrorKind::CorruptData));
        derived_from = std::move(*link);
    }
    // Read for all worlds, not only this one, because a door needs the identity of the world it
    // leads to. The links are read for this room alone.
    keys.world_identities = VANTAREL_TRY(storage::read_world_identity_rows(pool));
    keys.links = VANTAREL_TRY(storage::read_world_link_rows(pool, room_id));

    const auto& plan = view.floor_plan;
    // The same selection feeds both the keys and the blueprints, so each exported segment has its
    // key in the map.
    const auto segments = select_export_segments(plan);
    const auto segment_keys = collect_segment_keys(segments, keys);

    world::WorldBlueprint w;
    w.segments = map_package_entities(segments, segment_keys, keys);
    w.floor_lines = rules::map_export_floor_lines(plan.floor_lines, keys.identities, keys.world_uuid);
    w.lights = map_export_lights(plan.lights, keys);
    w.storage_containers = map_export_storage_containers(plan.cabinets, keys);

    Artwork artwork = VANTAREL_TRY(collect_artwork(state, plan, keys));
    w.wall_posters = VANTAREL_TRY(map_export_wall_posters(plan.wall_posters, segment_keys, keys, artwork.keys));
    w.door_locks = VANTAREL_TRY(map_export_door_locks(plan.door_locks, segment_keys));

    Placements placements =
        VANTAREL_TRY(plan_placements(state, room_id, view, segment_keys, artwork.keys, keys, include_sources));
    // Only these two lists are moved out here; the counts, videos and included contents of
    // placements are still needed further down.
    w.sources = std::move(placements.sources);
    w.objects = std::move(placements.objects);
    const records::WorldDto& room = view.room;
    w.id = world_id;
    w.room_id = keys.key("room", room.id);
    w.name = room.name;
    // The higher of the two is used, so an export does not fall below the revision that was
    // imported. With a stored revision of 3 and an imported one of 7 the package says 7.
    w.revision = static_cast<std::uint64_t>(std::max<std::int64_t>(room.revision, metadata.imported_revision));
    copy_room_layout(room, w);
    w.poster_assets = std::move(artwork.declarations);
    // Built from the world itself, so the entity lists and the layout have to be in place first.
    // The level check below reads the number of chunks.
    w.spatial_chunks = VANTAREL_TRY(build_spatial_chunks(world_id, SpatialEntities::of(w)));

    // Manifest assembly.
    const bool shared_placements = std::any_of(placements.per_source.begin(), placements.per_source.end(),
                                               [](const auto& p) { return p.second >= 2; });
    const bool boundary_surfaces =
        std::any_of(w.segments.begin(), w.segments.end(), [](const auto& s) { return s.boundary_side.has_value(); });
    const bool wall_media = !placements.videos.empty();
    // Solid floors and smooth ceilings are the plain case and need neither an extension nor a
    // feature name.
    const bool floor_material = room.floor_material != records::FloorMaterial::Solid;
    const bool ceiling_style = room.ceiling_style != records::CeilingStyle::Smooth;
    const std::size_t combined = w.sources.size() + w.objects.size() + w.segments.size() + w.floor_lines.size() +
                                 w.lights.size() + w.storage_containers.size() + w.wall_posters.size() +
                                 w.door_locks.size();
    // Passing any one limit is enough for Level 2. A world of 200 by 200 cells with 2000 entities,
    // 14 lights and 256 chunks is still Level 1; a fifteenth light raises it. Poster assets and
    // chunks are not part of the combined count.
    const bool level_2 = w.grid_width >= 201 || w.grid_depth >= 201 || combined >= 2001 || w.lights.size() >= 15 ||
                         w.spatial_chunks->size() >= 257;

    world::WorldPackageManifest m;
    set_manifest_head(m);
    m.conformance_level = level_2 ? ConformanceLevel::Level2 : ConformanceLevel::Level1;
    if (shared_placements) m.required_features->push_back("shared-source-placements");
    if (boundary_surfaces) m.required_features->push_back("boundary-wall-surfaces");
    // The four values are matched by position to OptionalFeatureFacts. As all are bool, a swapped
    // pair would still compile and announce the wrong features.
    m.optional_features = select_optional_features({include_sources, wall_media, floor_material, ceiling_style});
    // The flag that announced the feature also decides on the extension, so the two agree. The
    // videos are keyed by object key, which lets a reader find the object each belongs to.
    if (wall_media) {
        records::world::WallMediaExtension media;
        media.videos = placements.videos;
        VANTAREL_TRY(add_extension(*m.extensions, records::package::kWallMediaExtensionId, media));
    }
    if (floor_material)
        VANTAREL_TRY(add_extension(*m.extensions, records::package::kFloorMaterialExtensionId,
                                   records::world::FloorMaterialExtension{room.floor_material}));
    if (ceiling_style)
        VANTAREL_TRY(add_extension(*m.extensions, records::package::kCeilingStyleExtensionId,
                                   records::world::CeilingStyleExtension{room.ceiling_style}));
    m.content_mode = include_sources ? PackageContentMode::WithSources : PackageContentMode::LayoutOnly;
    records::package::WorldMetadataBlueprint meta;
    meta.title = room.name;
    meta.language = "en";
    meta.canonical_url = metadata.canonical_url;
    meta.derived_from = std::move(derived_from);
    m.metadata = std::move(meta);
    // Only the second value depends on the export, following whether source contents are included;
    // the others are the same for each package.
    m.permissions = records::package::WorldPermissionsBlueprint{true, include_sources, false, false, false, true};
    // The omissions tell the importer what was withheld or has to be set up again. They are read
    // from the room and from w, so they must be filled before w is moved into the manifest.
    m.omissions.world_password_excluded = room.password_protected;
    m.omissions.door_lock_answers_excluded = !w.door_locks.empty();
    m.omissions.native_program_targets_excluded =
        std::any_of(w.wall_posters.begin(), w.wall_posters.end(),
                    [](const auto& p) { return p.kind == records::WallPosterKind::Program; });
    // A single segment with either form of portal is enough to set this.
    m.omissions.cross_world_portals_require_relink = std::any_of(
        w.segments.begin(), w.segments.end(), [](const auto& s) { return s.portal_uri || s.portal_target; });
    m.world = std::move(w);
    // Runs on the assembled manifest, after the world has been moved in, so it checks what will be
    // written. The archive lists are handed over only if it succeeds.
    VANTAREL_TRY(validate_world_blueprint(m));

    ExportWorldState out;
    out.manifest = std::move(m);
    out.included_sources = std::move(placements.included);
    out.poster_asset_files = std::move(artwork.files);
    return out;
}

}  // namespace vantarel::package
