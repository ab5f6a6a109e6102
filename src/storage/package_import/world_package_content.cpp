// The sources, objects and wall posters of an imported package, written inside the import's
// transaction after the plan elements. Included sources point at their copies in the imported world
// folder; a source the package left out becomes a placeholder that is marked missing and names no
// real path, so that its boxes still stand. A program poster arrives unlinked (no program of this device
// is ever taken from a package): the user picks its program again.

#include <utility>
#include <vector>

#include "json/describe.hpp"
#include "platform/source_locators.hpp"
#include "rules/portable_paths.hpp"
#include "rules/poster_presentation.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/package_import/imported_world_standard.hpp"
#include "storage/package_import/world_package_rows.hpp"
#include "storage/posters/posters.hpp"
#include "storage/sync_base/sync_base.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "util/bytes.hpp"
#include "util/sha.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage::package_import {
namespace {

namespace fs = std::filesystem;
using records::world::PosterPresentationBlueprint;

// The result points into the map, so it is valid as long as that entry stays; null means the key
// is unknown. The transparent comparator lets a string_view be looked up without building a
// string.
const std::string* find_key(const std::map<std::string, std::string, std::less<>>& map, std::string_view key) {
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

// A source the package left out: a Windows-form locator below ".vantarel-placeholder" that names no
// file of any device, its hash unique to this world and source.
Result<void> insert_placeholder_source(ImportContext& import, const records::world::SourceBlueprint& source,
                                       const std::string& id) {
    // With a 36-character id the locator has 22 + 36 = 58 characters, which makes 116 bytes in
    // UTF-16LE.
    const std::vector<std::uint8_t> native = util::encode_utf16le(".vantarel-placeholder\\" + id);
    // The hash is taken over a tagged text with the world id and source id rather than over the
    // locator bytes, so placeholders of different worlds or sources get different hash input.
    const util::Sha256Digest hash = util::sha256("vantarel-placeholder:" + import.world_id + ":" + id);
    // This is a byte view of the UTF-16 data, not readable text. `native` owns the bytes and must
    // outlive the insert.
    const std::string_view native_text(reinterpret_cast<const char*>(native.data()), native.size());
    // The platform is "windows" on every device, because the locator has that form. There is no
    // file behind it, hence no identity and `managed` false; the display name can come from the
    // package alone.
    NewSourceRow row{.id = id,
                     .platform = "windows",
                     .native_locator = native_text,
                     .locator_hash = hash,
                     .display_name = source.display_name,
                     .identity = std::nullopt,
                     .kind = source.kind,
                     .managed = false,
                     .local_world_id = std::nullopt,
                     .now = import.now,
                     .missing = true};
    return sql(insert_source_row(import.c, row));
}

// The id of an included source: the one every device derives for its place in the portable workspace,
// unless a source already holds it, else a fresh one.
Result<std::pair<std::string, bool>> included_source_id(const ImportContext& import, const fs::path& copy) {
    // A derived id needs both the workspace id and the managed root. Without either one, the
    // import goes straight to a random id.
    if (import.inputs.portable_workspace_id && import.inputs.managed_root) {
        auto derived = VANTAREL_TRY(
            rules::derive_portable_source_id(*import.inputs.portable_workspace_id, *import.inputs.managed_root, copy));
        if (derived) {
            // An id that is already taken is not reused, since the new row would clash with the
            // existing source. The `true` in the pair tells the caller that the id is the derived
            // one and needs an alias row.
            if (!VANTAREL_TRY(source_row_exists(import.c, derived->source_id)))
                return std::pair<std::string, bool>(std::move(derived->source_id), true);
        }
    }
    return std::pair<std::string, bool>(util::Uuid::new_v7().to_string(), false);
}

// Inserts the row of a source whose files were copied into the imported world folder and returns
// its id. `content` is keyed by the package's source key, and an included source without a copy
// there makes the package invalid.
Result<std::string> insert_included_source(ImportContext& import, const records::world::SourceBlueprint& source,
                                           std::map<std::string, IncludedCopy>& content) {
    const auto copy = content.find(source.key);
    if (copy == content.end()) return fail(ErrorKind::InvalidWorldPackage);
    if (!import.inputs.managed_root) return fail(ErrorKind::ManagedRootRequired);
    // The outcome of an earlier path check is carried in the entry and surfaces here, after the
    // lookup and managed root checks, whose errors therefore come first. It is moved out, so an
    // entry is meant to be used once.
    VANTAREL_TRY(std::move(copy->second.inside_managed_root));
    const bool is_file = source.kind == records::SourceKind::File;
    const platform::ResolvedSourceLocator locator =
        VANTAREL_TRY(platform::resolve_source_locator(copy->second.path, is_file));
    auto [id, derived] = VANTAREL_TRY(included_source_id(import, copy->second.path));
    // Locator, hash, identity and display name all describe the copy, not the place the source had
    // on the exporting device. The package's own display name is used for placeholders instead.
    NewSourceRow row{.id = id,
                     .platform = locator.platform,
                     .native_locator = locator.native_locator,
                     .locator_hash = locator.locator_hash,
                     .display_name = locator.display_name,
                     .identity = SourceIdentity{locator.identity_kind, util::as_bytes(locator.identity_value)},
                     .kind = source.kind,
                     .managed = true,
                     .local_world_id = std::nullopt,
                     .now = import.now};
    VANTAREL_TRY(sql(insert_source_row(import.c, row)));
    // The alias is written after the row it names, and just for a derived id; a random id means
    // nothing to another device.
    if (derived) VANTAREL_TRY(record_portable_source_alias(import.c, id, import.now));
    return id;
}

// The faces a poster or mounted source covers, in order, each a segment of this world's package.
Result<void> write_faces(ImportContext& import, PosterOwner owner, std::string_view poster_id,
                         std::string_view segment_key, const std::optional<std::vector<std::string>>& covered,
                         records::DoorSide side) {
    // The keys are package keys and must be turned into stored segment ids, so the plan has to be
    // imported before this runs. One key that is not in `import.segments` refuses the whole
    // package instead of leaving out a face.
    std::vector<CoveredFace> faces;
    for (const std::string_view key : rules::collect_text_slices(segment_key, covered)) {
        const std::string* segment = find_key(import.segments, key);
        if (!segment) return fail(ErrorKind::InvalidWorldPackage);
        faces.push_back(CoveredFace{*segment, import.world_id});
    }
    return write_poster_faces(import.c, owner, poster_id, side, faces);
}

// Inserts the poster's artwork and then ties the new asset id to its package key. Without artwork
// neither row is written.
Result<void> import_artwork(ImportContext& import, PosterOwner owner, std::string_view poster_id,
                            const PosterPresentationBlueprint& presentation) {
    const auto asset = VANTAREL_TRY(import_poster_assets(import.c, owner, poster_id, presentation, import.world(),
                                                         import.poster_asset_bytes, import.now));
    if (asset && presentation.asset_key) return import.identity("poster_asset", *asset, *presentation.asset_key);
    return {};
}

// The stored presentation columns of a package's poster; they refer into `p`.
PosterPresentationColumns presentation_columns(const PosterPresentationBlueprint& p) {
    // Body, badge and alternative text are set just when the package has them. As the columns
    // refer into `p`, a caller must keep the blueprint alive until its insert has run, which is
    // why both callers hold the cloned presentation in a local variable.
    PosterPresentationColumns c;
    if (p.body) c.body = *p.body;
    if (p.badge) c.badge = *p.badge;
    if (p.image_alt) c.alt_text = *p.image_alt;
    c.style = json::wire_name(p.style);
    c.frame = json::wire_name(p.frame);
    c.image_fit = json::wire_name(p.image_fit);
    c.text_align = json::wire_name(p.text_align);
    c.height_meters = p.height_meters;
    c.vertical_center_meters = p.vertical_center_meters;
    c.background_color = p.background_color;
    c.text_color = p.text_color;
    c.accent_color = p.accent_color;
    return c;
}

// Stores a source object that hangs on a wall. The box has no row of its own here: its id, name,
// colour, size and grid position go into the source poster's row. The caller must have checked
// that `object.mounted` is set.
Result<void> mount_on_wall(ImportContext& import, const records::world::SourceObjectBlueprint& object,
                           const std::string& box_id, const std::string& source_id) {
    const auto& mounted = *object.mounted;
    const std::string* segment = find_key(import.segments, mounted.segment_key);
    if (!segment) return fail(ErrorKind::InvalidWorldPackage);
    const std::string poster_id = util::Uuid::new_v7().to_string();
    const PosterPresentationBlueprint presentation = rules::clone_blueprint_record(mounted.presentation);
    // Video settings come from the import inputs, keyed by the object's package key. An object
    // without an entry keeps the default settings.
    records::WallPosterVideoSettings video;
    const auto entry = import.inputs.videos.find(object.key);
    if (entry != import.inputs.videos.end()) video = entry->second;
    ImportedSourcePosterRow row;
    row.id = poster_id;
    row.segment_id = *segment;
    row.side = json::wire_name(mounted.side);
    // The values are matched by position, so their order must follow the struct. Swapping two of
    // the grid values would still compile.
    row.box = MountedBoxColumns{box_id,
                                source_id,
                                object.name,
                                object.color,
                                json::wire_name(object.size),
                                object.rotation_quarter_turns,
                                object.grid_x,
                                object.grid_y,
                                object.grid_z};
    row.presentation = presentation_columns(presentation);
    row.video = video;
    // The poster row goes in first, because the faces and the artwork that follow refer to its id.
    VANTAREL_TRY(insert_imported_source_poster_row(import.c, row, import.now));
    VANTAREL_TRY(write_faces(import, PosterOwner::Source, poster_id, mounted.segment_key, mounted.covered_segment_keys,
                             mounted.side));
    return import_artwork(import, PosterOwner::Source, poster_id, presentation);
}

// Stores one wall poster with its world link, faces, artwork and package keys. The segment must
// already be in `import.segments`, so an unknown segment key is refused before anything is
// written.
Result<void> import_wall_poster(ImportContext& import, const records::world::PosterBlueprint& poster) {
    const std::string* segment = find_key(import.segments, poster.segment_key);
    if (!segment) return fail(ErrorKind::InvalidWorldPackage);
    const std::string id = util::Uuid::new_v7().to_string();
    const PosterPresentationBlueprint presentation = rules::clone_blueprint_record(poster.presentation);
    // The schema refuses an internet-world poster without a navigable address unless its link exists.
    const std::string link =
        poster.world_target ? world_link_target(*poster.world_target) : poster.world_uri.value_or("");
    // When both are given, the link comes from `world_target` and `world_uri` is ignored for it.
    // The link row is written under the poster's new id before the poster row itself, because the
    // insert below depends on it.
    if (poster.world_target || poster.world_uri)
        VANTAREL_TRY(
            write_world_uri_link(import.c, import.world_id, "wall_poster", id, link, ExistingStandardRow::Refuse));
    std::optional<std::string_view> internet_target;
    if (poster.world_target && poster.world_target->canonical_url)
        internet_target = *poster.world_target->canonical_url;
    else if (poster.world_uri && poster.world_uri->starts_with("https://"))
        internet_target = *poster.world_uri;
    else if (poster.internet_target_url)
        internet_target = *poster.internet_target_url;
    // The row holds views of local and package data, so `id`, `presentation` and `poster` must
    // last until the insert.
    WallPosterRow row;
    row.id = id;
    row.segment_id = *segment;
    row.side = json::wire_name(poster.side);
    row.kind = json::wire_name(poster.kind);
    row.title = poster.title;
    if (poster.website_url) row.website_url = *poster.website_url;
    row.internet_target_url = internet_target;
    row.presentation = presentation_columns(presentation);
    // A constraint refusal here is reported against the poster's package key and its world link
    // fields, so the user of the error can find the poster in the package.
    VANTAREL_TRY(refused_as_invariant(insert_wall_poster_row(import.c, row, import.now), poster.key,
                                      "world.wallPosters[].worldUri/worldTarget"));
    VANTAREL_TRY(
        write_faces(import, PosterOwner::Normal, id, poster.segment_key, poster.covered_segment_keys, poster.side));
    const auto asset = VANTAREL_TRY(import_poster_assets(import.c, PosterOwner::Normal, id, presentation,
                                                         import.world(), import.poster_asset_bytes, import.now));
    VANTAREL_TRY(import.identity("wall_poster", id, poster.key));
    if (asset && presentation.asset_key) return import.identity("poster_asset", *asset, *presentation.asset_key);
    return {};
}

}  // namespace

// Gives each package source a row and fills `import.sources`, which import_objects reads later; it
// must therefore run before that step. An error kept from preparing the content is returned before
// the first row, even if the package has no included source.
Result<void> import_sources(ImportContext& import) {
    const auto& sources = import.world().sources;
    // Built before any source row, reading nothing from the disk.
    if (!import.inputs.content) return Unexpected(std::move(import.inputs.content).error());
    // A reference, not a copy: the path check results are moved out of these entries while the
    // sources are inserted.
    auto& content = *import.inputs.content;
    for (const auto& source : sources) {
        std::string id;
        if (source.availability == records::world::SourceAvailability::Included) {
            id = VANTAREL_TRY(insert_included_source(import, source, content));
        } else {
            // A placeholder gets a random id each time, so importing the same package twice gives
            // separate placeholder sources.
            id = util::Uuid::new_v7().to_string();
            VANTAREL_TRY(insert_placeholder_source(import, source, id));
        }
        import.sources.insert_or_assign(source.key, id);
        // The package key is recorded for placeholders too, so a left-out source keeps its link to
        // the package.
        VANTAREL_TRY(import.identity("source", id, source.key));
    }
    return {};
}

// Places each source object either on a wall or on the floor of the new world. Its source key must
// be known from import_sources, and placeholder sources count, so objects of left-out sources are
// still created.
Result<void> import_objects(ImportContext& import) {
    for (const auto& object : import.world().objects) {
        const std::string* source = find_key(import.sources, object.source_key);
        if (!source) return fail(ErrorKind::InvalidWorldPackage);
        // The id is made before the branch, because both forms store it and the identity row below
        // uses it in either case.
        const std::string box_id = util::Uuid::new_v7().to_string();
        if (object.mounted) {
            VANTAREL_TRY(mount_on_wall(import, object, box_id, *source));
        } else {
            NewBoxRow row;
            row.id = box_id;
            row.room_id = import.world_id;
            row.folder_source_id = *source;
            row.label_override = object.name;
            row.color = object.color;
            row.size = object.size;
            row.grid_x = object.grid_x;
            row.grid_y = object.grid_y;
            row.grid_z = object.grid_z;
            row.rotation_quarter_turns = object.rotation_quarter_turns;
            // One time stamp, taken when the world row was built, serves the whole import, so
            // creation and update times start out equal.
            row.created_at = row.updated_at = import.now;
            VANTAREL_TRY(sql(insert_box_row(import.c, row)));
            // Just boxes on the floor get a placement alias here, and then only when the workspace
            // has a portable id.
            if (import.inputs.portable_workspace_id)
                VANTAREL_TRY(record_portable_placement_alias(import.c, box_id, *source, "explicit", import.now));
        }
        // The kind is "source_object" for mounted and floor objects alike, so the package key
        // leads to the box id and not to the poster id of a mounted one.
        VANTAREL_TRY(import.identity("source_object", box_id, object.key));
    }
    return {};
}

// Runs after import_plan, whose segment ids the posters need. The first poster that fails ends the
// import.
Result<void> import_wall_posters(ImportContext& import) {
    for (const auto& poster : import.world().wall_posters) VANTAREL_TRY(import_wall_poster(import, poster));
    return {};
}

}  // namespace vantarel::storage::package_import
