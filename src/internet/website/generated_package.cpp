/*
 * Turns a finished website room into a world package manifest and, as a separate stage, adds the
 * page pictures. The first stage copies the floor plan into blueprints, cuts texts to package
 * bounds, derives spatial chunks from them, then validates and digests the result. The picture
 * stage picks image payloads by poster, then writes their keys and declarations into a manifest
 * already built. Two identifiers tie the stages together: the poster id, kept as the blueprint
 * key, and the asset id, kept beside each payload.
 */
#include "internet/website/generated_package.hpp"

#include <set>

#include "internet/website/poster_images.hpp"
#include "package/export/export_entities.hpp"
#include "package/export/room_blueprint.hpp"
#include "package/package_integrity.hpp"
#include "package/spatial_chunks.hpp"
#include "package/world_validation.hpp"
#include "rules/poster_fields.hpp"
#include "util/sha.hpp"
#include "util/time.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::internet::website {
namespace {

namespace world = records::world;
namespace pkg = records::package;

// Page texts are cut by the page's own bounds, some longer than a package allows (a 700-character
// section body on a poster of at most 480): the package carries them cut to its bounds, so that a long
// page still gives a package that its readers accept.
constexpr std::size_t kMaxWorldNameChars = 80;
constexpr std::size_t kMaxSegmentLabelChars = 60;

// The limit counts Unicode scalars, not bytes: a name of 80 two-byte letters stays whole at 160
// bytes.
std::string fit(std::string_view text, std::size_t max_chars) {
    return std::string(util::truncate_scalars(text, max_chars));
}
// An absent text stays absent instead of becoming an empty one.
std::optional<std::string> fit_optional(const std::optional<std::string>& text, std::size_t max_chars) {
    if (!text) return std::nullopt;
    return fit(*text, max_chars);
}

// The shared field copy comes first, so that the bounded label replaces whatever it set. The
// portal address added here later decides the relink flag of the manifest.
world::SegmentBlueprint segment_blueprint(const records::PlanSegmentDto& s) {
    world::SegmentBlueprint b = package::segment_fields(s);
    b.label = fit_optional(s.label, kMaxSegmentLabelChars);
    b.portal_uri = s.internet_target_url;
    return b;
}

world::PosterBlueprint poster_blueprint(const records::WallPosterDto& p) {
    world::PosterBlueprint b;
    b.key = p.id;
    b.segment_key = p.segment_id;
    b.side = p.side;
    b.kind = p.kind;
    b.title = fit(p.title, rules::kPosterTitleMaxCharacters);
    b.website_url = p.website_url;
    b.world_uri = p.internet_target_url;
    b.covered_segment_keys = p.covered_segment_ids;
    // The reference points at the presentation stored inside b, so the two cut texts below land in
    // the result. Every poster built here therefore has a presentation, which the picture stage
    // needs in order to attach a key.
    world::PosterPresentationBlueprint& look = b.presentation.emplace(package::poster_look(p));
    look.body = fit_optional(p.body, rules::kPosterBodyMaxCharacters);
    look.badge = fit_optional(p.badge, rules::kPosterBadgeMaxCharacters);
    return b;
}

// Matches the exact lower-case type. An empty answer makes prepare_poster_assets leave the picture
// out.
std::string_view extension_for(std::string_view mime_type) {
    if (mime_type == "image/png") return "png";
    if (mime_type == "image/jpeg") return "jpg";
    if (mime_type == "image/webp") return "webp";
    return {};
}

// The package requires a text for every picture, and bounds it: a page image without alternative text
// is described by its poster's title.
std::optional<std::string> image_text(const records::WallPosterDto& poster, bool has_picture) {
    const auto usable = [](std::string_view text) { return !util::trim_white_space(text).empty(); };
    const auto bounded = [](std::string_view text) {
        return std::string(util::truncate_scalars(text, rules::kPosterAltTextMaxCharacters));
    };
    // A usable alternative text is kept even when the poster ends up without a picture. One of
    // white space alone counts as missing.
    if (poster.alt_text && usable(*poster.alt_text)) return bounded(*poster.alt_text);
    if (!has_picture) return std::nullopt;
    return usable(poster.title) ? bounded(poster.title) : std::string("Page image");
}

Unexpected<CoreError> invalid_content() { return Unexpected(CoreError(ErrorKind::InvalidInternetWorldContent)); }

}  // namespace

Result<world::WorldPackageManifest> build_generated_world_manifest(const records::InternetWorldSessionDto& state,
                                                                   std::string_view page_address) {
    const records::WorldDto& room = state.room;
    world::WorldBlueprint w;
    w.id = state.world_id;
    w.room_id = room.id;
    // Clamped while still signed: a revision of 0 or -3 becomes 1, whereas casting -3 directly
    // would wrap to a huge number.
    w.revision = static_cast<std::uint64_t>(std::max<std::int64_t>(room.revision, 1));
    w.name = fit(room.name, kMaxWorldNameChars);
    package::copy_room_layout(room, w);
    for (const auto& s : state.floor_plan.segments) w.segments.push_back(segment_blueprint(s));
    for (const auto& l : state.floor_plan.floor_lines)
        w.floor_lines.push_back({l.id, l.start_grid_x, l.start_grid_z, l.end_grid_x, l.end_grid_z, l.color});
    for (const auto& l : state.floor_plan.lights) w.lights.push_back({l.id, l.grid_x, l.grid_z});
    for (const auto& p : state.floor_plan.wall_posters)
        if (p.kind != records::WallPosterKind::Source) w.wall_posters.push_back(poster_blueprint(p));
    // An empty list, not an absent one: until the picture stage replaces it, the manifest states
    // that it has zero assets.
    w.poster_assets.emplace();
    // Chunks are derived from the entities already in w, so segments, lines, lights and posters
    // must all be filled in above; one added later would be in no chunk.
    w.spatial_chunks = VANTAREL_TRY(package::build_spatial_chunks(state.world_id, package::SpatialEntities::of(w)));

    world::WorldPackageManifest m;
    package::set_manifest_head(m);
    m.conformance_level = pkg::ConformanceLevel::Level1;
    // A generated room has no included content, wall media, floor material or ceiling style.
    m.optional_features = package::select_optional_features({});
    m.content_mode = pkg::PackageContentMode::LayoutOnly;
    pkg::WorldMetadataBlueprint meta;
    meta.title = w.name;
    meta.language = "en";
    meta.canonical_url = std::string(page_address);
    meta.description = std::string(kGeneratedDescription);
    m.metadata = std::move(meta);
    // Filled by position: the first five permissions are refused and the sixth is granted, so a
    // change in the field order of the struct changes what this line grants.
    m.permissions = pkg::WorldPermissionsBlueprint{false, false, false, false, false, true};
    // One segment or poster leading to another world is enough to set the flag. It reads w, so it
    // must run before w is moved into the manifest.
    m.omissions.cross_world_portals_require_relink =
        std::any_of(w.segments.begin(), w.segments.end(), [](const auto& s) { return s.portal_uri.has_value(); }) ||
        std::any_of(w.wall_posters.begin(), w.wall_posters.end(),
                    [](const auto& p) { return p.world_uri.has_value(); });
    m.world = std::move(w);

    VANTAREL_TRY(package::validate_world_blueprint(m));
    // The bytes are taken while m.integrity is still unset, so the digest does not have to cover
    // itself. Changes to the manifest content belong above this line.
    auto canonical = m.canonical_bytes();
    if (!canonical) return invalid_content();
    pkg::SnapshotIntegrityBlueprint integrity;
    integrity.algorithm = "sha256";
    integrity.canonicalization = "JCS-RFC8785";
    integrity.world_json_sha256 = util::sha256_hex(*canonical);
    // The root is computed over the integrity record with its algorithm, canonicalization and
    // world digest filled in but root_digest still empty; setting any of those afterwards would
    // leave the root stale.
    auto root = package::integrity_root_bytes(integrity);
    if (!root) return invalid_content();
    integrity.root_digest = util::sha256_hex(*root);
    m.integrity = std::move(integrity);
    // Checks the finished manifest once more, so a digest mismatch ends in an error here instead
    // of reaching the caller.
    VANTAREL_TRY(package::verify_world_package_integrity(m));
    return m;
}

std::vector<AcceptedPosterAsset> prepare_poster_assets(const std::vector<records::WallPosterDto>& posters,
                                                       const std::map<std::string, WebsiteAsset>& assets) {
    std::vector<AcceptedPosterAsset> accepted;
    std::set<std::string> digests;
    std::uint64_t total = 0;
    for (const auto& poster : posters) {
        if (!poster.asset_id) continue;
        const auto found = assets.find(*poster.asset_id);
        if (found == assets.end() || !found->second.image || found->second.path.empty()) continue;
        auto image = prepare_poster_image(found->second.path, found->second.media_type);
        // A picture over the remaining budget is skipped, but the loop goes on: with 60 MiB
        // accepted, one of 5 MiB is left out and a later one of 3 MiB still fits.
        if (!image || total + image->bytes.size() > kMaxPosterAssetBytes) continue;
        const std::string_view extension = extension_for(image->mime_type);
        if (extension.empty()) continue;
        std::string digest = util::sha256_hex(std::string_view(image->bytes));
        // Digests are recorded only after the size and type checks, and before the total grows, so
        // a repeated image uses no budget.
        if (!digests.insert(digest).second) continue;
        total += image->bytes.size();
        package::PosterAssetPayload payload;
        // The key is a name-based UUID of the digest, so the same image bytes give the same key in
        // every run.
        payload.key = util::Uuid::new_v5(util::kUuidNamespaceUrl, "website-poster-asset:" + digest).to_string();
        payload.archive_path = "assets/sha256-" + digest + "." + std::string(extension);
        payload.mime_type = image->mime_type;
        payload.bytes = std::move(image->bytes);
        // Moved last, because the key and the archive path above still read the digest.
        payload.sha256 = std::move(digest);
        payload.width_pixels = image->width;
        payload.height_pixels = image->height;
        accepted.push_back({*poster.asset_id, std::move(payload)});
    }
    return accepted;
}

void complete_with_poster_assets(world::WorldPackageManifest& manifest,
                                 const std::vector<records::WallPosterDto>& posters,
                                 const std::vector<AcceptedPosterAsset>& accepted) {
    if (manifest.metadata) manifest.metadata->description = std::string(kGeneratedDescriptionWithImages);
    std::map<std::string, const records::WallPosterDto*> by_id;
    // Holds pointers into posters, valid for this call only; if an id occurs twice, the first
    // poster is kept.
    for (const auto& p : posters) by_id.emplace(p.id, &p);
    for (auto& blueprint : manifest.world.wall_posters) {
        const auto poster = by_id.find(blueprint.key);
        if (!blueprint.presentation || poster == by_id.end()) continue;
        // Cleared first, so that a poster whose picture was not accepted keeps no earlier key.
        blueprint.presentation->asset_key.reset();
        if (const auto& asset_id = poster->second->asset_id)
            for (const auto& a : accepted)
                if (a.asset_id == *asset_id) blueprint.presentation->asset_key = a.payload.key;
        // Must follow the key lookup: only a poster that received a picture falls back to its
        // title or the fixed text.
        blueprint.presentation->image_alt = image_text(*poster->second, blueprint.presentation->asset_key.has_value());
    }
    // Replaces any earlier list, so a second call does not declare the assets twice.
    auto& declared = manifest.world.poster_assets.emplace();
    for (const auto& a : accepted) {
        world::PosterAssetBlueprint d;
        d.key = a.payload.key;
        d.uri = a.payload.archive_path;
        d.mime_type = a.payload.mime_type;
        d.size_bytes = a.payload.bytes.size();
        d.sha256 = a.payload.sha256;
        d.width_pixels = a.payload.width_pixels;
        d.height_pixels = a.payload.height_pixels;
        declared.push_back(std::move(d));
    }
}

}  // namespace vantarel::internet::website
