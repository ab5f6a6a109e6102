/*
 * Gives a manifest below version 4 UUID identities, working in place. One namespace UUID is
 * derived from the package's own fields, and a new key is the hash of that namespace, the entity's
 * kind and its old key. The maps from old to new keys are built before anything is overwritten;
 * the loops then replace keys and look references up in those maps, stopping at the first one not
 * found. Spatial chunks and the envelope come last, because they use the new identities.
 */
#include "package/legacy_upgrade.hpp"

#include <string>

#include "package/spatial_chunks.hpp"

namespace vantarel::package {
namespace {

using records::world::WorldPackageManifest;

// RFC 9562's namespace for names that are URLs.
constexpr std::string_view kUrlNamespace = "6ba7b811-9dad-11d1-80b4-00c04fd430c8";

// Equal keys get equal identities, so a duplicate entry changes nothing in the map, and the two
// records still share a key after the upgrade.
template <class Records>
LegacyIdentityMap identity_map(const util::Uuid& name_space, std::string_view kind, const Records& records) {
    LegacyIdentityMap map;
    for (const auto& record : records) map.emplace(record.key, legacy_entity_identity(name_space, kind, record.key));
    return map;
}

// The map is indexed by old keys, so a reference must still hold its old text here; following the
// same string a second time would fail.
Result<void> follow(const LegacyIdentityMap& map, std::string& key) {
    const auto found = map.find(key);
    if (found == map.end()) return fail(ErrorKind::InvalidWorldPackage);
    key = found->second;
    return {};
}

Result<void> follow_all(const LegacyIdentityMap& map, std::optional<std::vector<std::string>>& keys) {
    if (keys)
        for (std::string& key : *keys) VANTAREL_TRY(follow(map, key));
    return {};
}

Result<void> follow_asset(const LegacyIdentityMap& assets,
                          std::optional<records::world::PosterPresentationBlueprint>& presentation) {
    if (presentation && presentation->asset_key) VANTAREL_TRY(follow(assets, *presentation->asset_key));
    return {};
}

// Serves lists whose old keys no reference is looked up by in this upgrade, so the new key is
// written straight away without a map.
template <class Records>
void rekey(const util::Uuid& name_space, std::string_view kind, Records& records) {
    for (auto& record : records) record.key = legacy_entity_identity(name_space, kind, record.key);
}

void fill_version_four_envelope(WorldPackageManifest& manifest, const std::string& world_id) {
    using records::package::WorldProfile;
    manifest.world.id = world_id;
    manifest.world.room_id = world_id;
    manifest.world.revision = 1;
    // The format version itself is not raised: a version 3 manifest stays at 3 and gets minimum
    // reader 3. Running the upgrade twice on one manifest would therefore hash the new keys again
    // and give other identities.
    manifest.min_reader_version = manifest.format_version;
    manifest.profiles = std::vector{WorldProfile::Archive, WorldProfile::Web};
    manifest.conformance_level.reset();
    manifest.required_features = std::vector<std::string>{};
    manifest.optional_features = std::vector<std::string>{};
    manifest.metadata = records::package::WorldMetadataBlueprint{};
    manifest.metadata->title = manifest.world.name;
    manifest.metadata->language = "en";
    manifest.metadata->canonical_uri = "urn:uuid:" + world_id;
    manifest.integrity.reset();
    manifest.permissions = records::package::WorldPermissionsBlueprint{};
    manifest.permissions->local_persistence = true;
    manifest.permissions->local_file_access =
        manifest.content_mode == records::package::PackageContentMode::WithSources;
    manifest.permissions->world_navigation = true;
    manifest.safety = records::package::WorldSafetyBlueprint{};
    manifest.safety->asset_uri_schemes = {"relative"};
    manifest.safety->web_sandbox_required = true;
    manifest.extensions.emplace();
}

}  // namespace

// The kind keeps lists apart: key "a" is hashed as "source:a" for a source and "segment:a" for a
// segment, so equal old keys in different lists do not share an identity.
std::string legacy_entity_identity(const util::Uuid& name_space, std::string_view kind, std::string_view key) {
    return util::Uuid::new_v5(name_space, std::string(kind) + ":" + std::string(key)).to_string();
}

Result<void> upgrade_legacy_world_package(WorldPackageManifest& manifest) {
    if (manifest.format_version >= 4) return {};
    auto& world = manifest.world;
    // For format F, version 3, export time 1000 and name Lobby the hashed text is
    // "F:3:1000:Lobby". A change to one of these four fields changes the namespace, and with it
    // the world's identity and the entities' identities.
    const util::Uuid name_space =
        util::Uuid::new_v5(util::Uuid::parse_canonical(kUrlNamespace).value(),
                           manifest.format + ":" + std::to_string(manifest.format_version) + ":" +
                               std::to_string(manifest.exported_at_utc_ms) + ":" + world.name);
    const std::string world_id = name_space.to_string();

    const LegacyIdentityMap sources = identity_map(name_space, "source", world.sources);
    const LegacyIdentityMap objects = identity_map(name_space, "source-object", world.objects);
    const LegacyIdentityMap segments = identity_map(name_space, "segment", world.segments);
    const LegacyIdentityMap assets =
        world.poster_assets ? identity_map(name_space, "poster-asset", *world.poster_assets) : LegacyIdentityMap{};

    for (auto& source : world.sources) {
        // The lookup cannot miss: the map was built from this same list, and the key still has its
        // old text.
        source.key = sources.at(source.key);
        source.uri = source.archive_path.empty() ? std::nullopt : std::optional<std::string>(source.archive_path);
        // A placeholder stays one; any other availability becomes Included, which makes the
        // database import look for a copy of the source's content.
        if (source.availability != records::world::SourceAvailability::Placeholder)
            source.availability = records::world::SourceAvailability::Included;
    }
    for (auto& object : world.objects) {
        object.key = objects.at(object.key);
        VANTAREL_TRY(follow(sources, object.source_key));
        if (object.mounted) {
            VANTAREL_TRY(follow(segments, object.mounted->segment_key));
            VANTAREL_TRY(follow_all(segments, object.mounted->covered_segment_keys));
            VANTAREL_TRY(follow_asset(assets, object.mounted->presentation));
        }
    }
    for (auto& segment : world.segments) segment.key = segments.at(segment.key);
    rekey(name_space, "floor-line", world.floor_lines);
    rekey(name_space, "light", world.lights);
    rekey(name_space, "storage-container", world.storage_containers);
    for (auto& poster : world.wall_posters) {
        poster.key = legacy_entity_identity(name_space, "wall-poster", poster.key);
        VANTAREL_TRY(follow(segments, poster.segment_key));
        VANTAREL_TRY(follow_all(segments, poster.covered_segment_keys));
        VANTAREL_TRY(follow_asset(assets, poster.presentation));
    }
    for (auto& lock : world.door_locks) VANTAREL_TRY(follow(segments, lock.segment_key));
    if (world.poster_assets)
        for (auto& asset : *world.poster_assets) {
            asset.key = assets.at(asset.key);
            asset.uri = asset.archive_path;
        }

    world.spatial_chunks = VANTAREL_TRY(build_spatial_chunks(world_id, SpatialEntities::of(world)));
    fill_version_four_envelope(manifest, world_id);
    return {};
}

}  // namespace vantarel::package
