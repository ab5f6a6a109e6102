/*
 * Decides whether a parsed world manifest is acceptable, running the stages one after another and
 * returning the first error. validate_world_blueprint first has the envelope and world object
 * checked, and only then builds the WorldValidationState that the later stages share. That state
 * is both input and output: stages record keys, used sources and referenced assets in it, and the
 * completeness checks between the stages compare those records with the manifest's lists. Moving a
 * stage therefore changes which message is reported, and can also make a completeness check read a
 * set that is not yet filled.
 */
#include "package/world_validation.hpp"

#include <algorithm>

#include "package/conformance_levels.hpp"
#include "package/loaded_package.hpp"
#include "package/manifest_rules.hpp"
#include "package/package_errors.hpp"
#include "package/plan_geometry.hpp"
#include "package/version_requirements.hpp"
#include "package/world_objects.hpp"
#include "records/defaults/template_acceptance.hpp"
#include "rules/user_text.hpp"

namespace vantarel::package {
namespace {

using records::package::PackageContentMode;
using records::world::PoseBlueprint;
using records::world::SourceAvailability;
using records::world::WorldBlueprint;
using records::world::WorldPackageManifest;

// Both ends are inclusive. The identity rules in validate_world_object test for version == 5 and
// not for "5 or newer", so raising the upper bound means revisiting that test too.
inline constexpr std::uint32_t kLowestFormatVersion = 1;
inline constexpr std::uint32_t kHighestFormatVersion = 5;

// The one pose rule of the system: finite, and within half the grid either way of its centre.
bool pose_in_world(const PoseBlueprint& pose, std::int32_t width, std::int32_t depth) {
    return records::template_pose_allowed(records::TemplatePose{pose.x, pose.z, pose.yaw}, width, depth);
}

// A source and the object that shows it count separately, so 10 sources with one object each make
// 20 elements. Lights are part of this sum and also have a limit of their own. Poster assets are
// not counted here; they have their own cap.
std::size_t spatial_element_count(const WorldBlueprint& w) {
    return w.sources.size() + w.objects.size() + w.segments.size() + w.floor_lines.size() + w.lights.size() +
           w.storage_containers.size() + w.wall_posters.size() + w.door_locks.size();
}

// Stages 1 to 8: the envelope, the world object itself and its identity.
Result<void> validate_world_object(const WorldPackageManifest& manifest) {
    // Checked before the version, so that a document of another kind is told about its format and
    // not about a version number that means nothing for it.
    if (manifest.format != records::world::kPackageDocumentFormat)
        return invalid_world_package_detail("format must be \"" + std::string(records::world::kPackageDocumentFormat) +
                                            "\", not \"" + manifest.format + "\"");
    const std::uint32_t version = manifest.format_version;
    if (version < kLowestFormatVersion || version > kHighestFormatVersion)
        return invalid_world_package_detail(
            "formatVersion " + std::to_string(version) + " is unsupported; this Vantarel build supports versions " +
            std::to_string(kLowestFormatVersion) + " through " + std::to_string(kHighestFormatVersion));
    // Manifests below version 4 skip these rules. The check comes before the conformance level is
    // used to look up a budget.
    if (version >= 4) VANTAREL_TRY(validate_package_manifest_rules(manifest));
    const WorldBlueprint& world = manifest.world;
    if (!rules::validate_world_name(world.name))
        return invalid_world_package_detail("world.name must contain 1 to 80 non-control characters");
    // The budget limits each side of the grid, not its area, and a side of zero is refused with
    // the same message. The sizes have to be settled before the pose checks below, which measure
    // against them.
    const ConformanceBudget budget = conformance_budget(manifest.conformance_level);
    if (world.grid_width < 1 || world.grid_depth < 1 || world.grid_width > budget.max_grid_cells ||
        world.grid_depth > budget.max_grid_cells)
        return invalid_world_package_detail(
            "world.gridWidth and world.gridDepth exceed the declared viewer conformance budget");
    // Each optional is tested before it is dereferenced, so the order within this block matters. A
    // revision of 0 is treated like a missing one, while derivedFrom may be absent and is checked
    // only when given.
    if (version == 5) {
        if (!world.id) return invalid_world_package_detail("formatVersion 5 requires world.id");
        if (!world.room_id) return invalid_world_package_detail("formatVersion 5 requires world.roomId");
        VANTAREL_TRY(require_lowercase_canonical_uuid(*world.id, "world.id"));
        VANTAREL_TRY(require_lowercase_canonical_uuid(*world.room_id, "world.roomId"));
        if (!world.revision || *world.revision == 0)
            return invalid_world_package_detail("formatVersion 5 requires a positive world.revision");
        if (manifest.metadata && manifest.metadata->derived_from)
            VANTAREL_TRY(validate_world_deep_link(*manifest.metadata->derived_from, "metadata.derivedFrom"));
    }
    // The table holds pointers into the manifest, so no colour is copied. Its order decides which
    // colour is named when several are malformed.
    const std::pair<std::string_view, const std::string*> colors[] = {
        {"ceilingColor", &world.ceiling_color},
        {"floorColor", &world.floor_color},
        {"boundaryNorthColor", &world.boundary_north_color},
        {"boundarySouthColor", &world.boundary_south_color},
        {"boundaryWestColor", &world.boundary_west_color},
        {"boundaryEastColor", &world.boundary_east_color}};
    for (const auto& [member, color] : colors)
        if (!rules::validate_hex_color(*color))
            return invalid_world_package_detail("world." + std::string(member) + " must be a #RRGGBB color");
    if (!pose_in_world(world.entry_pose, world.grid_width, world.grid_depth))
        return invalid_world_package_detail("world.entryPose is outside the finite world bounds");
    if (!pose_in_world(world.resume_pose, world.grid_width, world.grid_depth))
        return invalid_world_package_detail("world.resumePose is outside the finite world bounds");
    return {};
}

// Stages 9 to 13: budgets, boundary surfaces, content mode and the poster asset list.
Result<void> validate_world_budgets_and_mode(WorldValidationState& state) {
    const WorldPackageManifest& manifest = state.manifest;
    const WorldBlueprint& world = manifest.world;
    const std::uint32_t version = state.version;
    const ConformanceBudget budget = conformance_budget(manifest.conformance_level);
    // Exceeding a budget gives the "too large" error, unlike the "invalid" error of the structural
    // rules. A world exactly at the limit passes.
    const std::size_t elements = spatial_element_count(world);
    if (elements > budget.max_spatial_elements)
        return world_package_too_large_detail("the hydrated world contains " + std::to_string(elements) +
                                              " spatial elements; the declared viewer conformance budget is " +
                                              std::to_string(budget.max_spatial_elements));
    if (world.lights.size() > budget.max_lights)
        return world_package_too_large_detail("the hydrated world contains more than " +
                                              std::to_string(budget.max_lights) + " lights for its conformance level");

    // The comparison works in both directions: surfaces without the declared feature are refused,
    // and so is the feature without any surface. Only when the two agree is the version looked at,
    // so a version 4 package that declares and uses surfaces fails at the second test.
    const bool boundary_surfaces = std::any_of(world.segments.begin(), world.segments.end(),
                                               [](const auto& s) { return s.boundary_side.has_value(); });
    if (has_required_feature(manifest.required_features, "boundary-wall-surfaces") != boundary_surfaces)
        return invalid_world_package_detail(
            "required feature \"boundary-wall-surfaces\" must be declared exactly when "
            "boundary wall surfaces are present");
    if (boundary_surfaces && version < 5)
        return invalid_world_package_detail("boundary wall surfaces require formatVersion 5");

    // This compares list lengths only: 3 sources with 5 objects differ and need the shared-source
    // feature. Equal lengths do not prove that each source is used; the used_sources comparison in
    // validate_world_blueprint does that.
    const bool counts_differ = world.sources.size() != world.objects.size();
    // Gives true for an empty source list, so a world without sources meets the per-source rules
    // of either mode.
    const auto every_source = [&](auto&& ok) { return std::all_of(world.sources.begin(), world.sources.end(), ok); };
    // The chain has three cases: layout_only before version 4, with_sources at any version, and
    // whatever remains, which includes layout_only from version 4 on. The old layout_only form
    // carries no sources at all, while the newer one lists them as placeholders.
    if (manifest.content_mode == PackageContentMode::LayoutOnly && version < 4) {
        if (!world.sources.empty() || !world.objects.empty())
            return invalid_world_package_detail(
                "layout_only requires empty world.sources and world.objects before formatVersion 4");
    } else if (manifest.content_mode == PackageContentMode::WithSources) {
        if (counts_differ && !state.shared_sources)
            return invalid_world_package_detail(
                "with_sources requires the same number of sources and objects unless "
                "shared-source-placements is required");
        // From version 4 a source's payload is named by uri alone, so a filled archive_path is
        // refused even beside a valid uri. Older with_sources packages get only the count check
        // here.
        if (version >= 4 && !every_source([](const auto& s) {
                return s.availability == SourceAvailability::Included && s.uri && s.archive_path.empty();
            }))
            return invalid_world_package_detail(
                "formatVersion 4 or newer with_sources requires every source to be included through a relative uri");
    } else if ((counts_differ && !state.shared_sources) || !every_source([](const auto& s) {
                   return s.availability == SourceAvailability::Placeholder && !s.uri && s.archive_path.empty();
               })) {
        return invalid_world_package_detail(
            "formatVersion 4 or newer layout_only requires placeholder sources, no "
            "source payload URI, and shared-source-placements when objects reuse a source");
    }

    // Presence is what counts, not content: version 3 accepts an empty list but not an absent one,
    // and version 2 refuses even an empty one.
    if (version >= 3 && !world.poster_assets)
        return invalid_world_package_detail("formatVersion 3 requires world.posterAssets");
    if (version < 3 && world.poster_assets)
        return invalid_world_package_detail("world.posterAssets requires formatVersion 3");
    if (world.poster_assets && world.poster_assets->size() > kMaxPosterAssets)
        return world_package_too_large_detail("world.posterAssets contains more than " +
                                              std::to_string(kMaxPosterAssets) + " entries");
    // Passes on the same state.declared that the source declarations receive later, and its poster
    // asset keys are what the unused-asset check at the end reads.
    return validate_poster_asset_declarations(manifest, state.declared);
}

}  // namespace

// An absent list gives the same answer as a list without the feature, so a manifest that declares
// nothing falls under the stricter rules.
bool has_required_feature(const std::optional<std::vector<std::string>>& required_features, std::string_view feature) {
    return required_features &&
           std::find(required_features->begin(), required_features->end(), feature) != required_features->end();
}

Result<void> validate_world_blueprint(const WorldPackageManifest& manifest) {
    VANTAREL_TRY(validate_world_object(manifest));
    // Built only after the version has been found to lie within the supported range, because the
    // state copies it for the stages. The state keeps a reference to the manifest, which must
    // outlive it.
    WorldValidationState state(manifest, has_required_feature(manifest.required_features, "shared-source-placements"));
    VANTAREL_TRY(validate_world_budgets_and_mode(state));
    VANTAREL_TRY(validate_segments(state));
    VANTAREL_TRY(validate_storage_containers(state));
    VANTAREL_TRY(validate_source_declarations(manifest, state.declared));
    VANTAREL_TRY(validate_world_objects(state));
    VANTAREL_TRY(validate_wall_media_videos(state));
    // used_sources is a set, so a source placed by several objects counts once. With 3 sources and
    // 5 objects that use only two of them, the sizes are 2 and 3 and the world is refused. The
    // test is meaningful only after validate_world_objects has run.
    if (state.used_sources.size() != manifest.world.sources.size())
        return invalid_world_package_detail(
            "every world.sources entry must be referenced by at least one world.objects entry");
    VANTAREL_TRY(validate_loose_object_placement(state));
    VANTAREL_TRY(validate_floor_lines(state));
    VANTAREL_TRY(validate_lights(state));
    // Mounted objects share the limit with wall posters: 30 posters and 5 mounted objects count as
    // 35. The total is checked before the posters are examined one by one.
    const std::size_t mounted =
        static_cast<std::size_t>(std::count_if(manifest.world.objects.begin(), manifest.world.objects.end(),
                                               [](const auto& o) { return o.mounted.has_value(); }));
    if (manifest.world.wall_posters.size() + mounted > kMaxWallPosters)
        return world_package_too_large_detail("a world may contain at most " + std::to_string(kMaxWallPosters) +
                                              " wall posters");
    VANTAREL_TRY(validate_wall_posters(state));
    // Comparing sizes is enough to detect a gap, so the names are collected only when there is an
    // error to report. This has to follow the stages that record referenced assets.
    if (state.referenced_assets.size() < state.declared.poster_asset_keys.size()) {
        std::vector<std::string_view> unused;
        for (const auto& key : state.declared.poster_asset_keys)
            if (!state.referenced_assets.contains(key)) unused.push_back(key);
        // Sorting makes the message independent of the order in which the keys are stored. The
        // views point into state.declared, which must stay unchanged until the text has been
        // built.
        std::sort(unused.begin(), unused.end());
        std::string list;
        for (const auto key : unused) list += (list.empty() ? "" : ", ") + std::string(key);
        return invalid_world_package_detail("every world.posterAssets entry must be referenced exactly once; unused: " +
                                            list);
    }
    VANTAREL_TRY(validate_door_locks(state));
    if (manifest.format_version >= 4) VANTAREL_TRY(validate_world_version_requirements(manifest));
    return {};
}

}  // namespace vantarel::package
