/*
 * Upgrades a small version-3 world in place and checks what becomes of its keys. The world holds
 * one or two entities of each kind, joined by short keys, and the upgrade turns those into
 * identities derived from the world's own data, so the tests compare references with the new keys
 * of their targets. Further tests show which inputs the identities depend on, that a reference
 * without a target stops the upgrade, and that a version-4 manifest comes through as it was.
 */
#include "package/legacy_upgrade.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "package/package_fixtures.hpp"
#include "package/version_requirements.hpp"

namespace vantarel::package {
namespace {

using records::world::SourceAvailability;
using records::world::WorldPackageManifest;

// A version-3 world of every entity kind, keyed by short package keys.
WorldPackageManifest legacy_manifest() {
    using namespace records::world;
    WorldPackageManifest m;
    m.format = "vantarel.world-package";
    m.format_version = 3;
    // Fixed, because the identities depend on it: the current time would give different keys on
    // each run.
    m.exported_at_utc_ms = 1'700'000'000'000;
    m.content_mode = records::package::PackageContentMode::WithSources;
    // Present so that its loss can be seen. The upgraded world is expected to have an empty
    // extension object.
    m.extensions.emplace();
    (*m.extensions)["org.example.old"] = testing::tree("1");
    m.world.name = "Old room";
    m.world.grid_width = 40;
    m.world.grid_depth = 10;
    // One blank chunk that lists nothing. The upgrade does not keep it but works out chunks of its
    // own.
    m.world.spatial_chunks = std::vector<SpatialChunkBlueprint>(1);

    SourceBlueprint included;
    included.key = "photos";
    included.display_name = "Photos";
    // Given as an archive path here and expected as the source's uri after the upgrade.
    included.archive_path = "content/photos/file.txt";
    SourceBlueprint placeholder;
    placeholder.key = "docs";
    placeholder.display_name = "Docs";
    // This source has no archive path, so it stays a placeholder and gets no uri.
    placeholder.availability = SourceAvailability::Placeholder;
    m.world.sources = {included, placeholder};

    SegmentBlueprint wall;
    wall.key = "wall-1";
    // Far enough along the 40-cell width to fall into the second computed chunk, while the shelf
    // below keeps its default position and falls into the first.
    wall.grid_x = 35;
    m.world.segments = {wall};
    SourceObjectBlueprint object;
    object.key = "box-1";
    object.source_key = "photos";
    object.grid_x = 2;
    // The object names the wall in two ways, as its segment and in the covered list. Both have to
    // be rewritten.
    object.mounted.emplace();
    object.mounted->segment_key = "wall-1";
    object.mounted->covered_segment_keys = std::vector<std::string>{"wall-1"};
    m.world.objects = {object};
    FloorLineBlueprint line;
    line.key = "line-1";
    m.world.floor_lines = {line};
    LightBlueprint light;
    light.key = "light-1";
    m.world.lights = {light};
    StorageContainerBlueprint container;
    container.key = "shelf-1";
    m.world.storage_containers = {container};
    PosterAssetBlueprint asset;
    asset.key = "cover";
    asset.archive_path = "assets/posters/cover.png";
    m.world.poster_assets = std::vector{asset};
    PosterBlueprint poster;
    poster.key = "poster-1";
    poster.segment_key = "wall-1";
    poster.presentation.emplace();
    poster.presentation->asset_key = "cover";
    m.world.wall_posters = {poster};
    // The lock gets no key of its own here; it is tied to the world by the wall's key alone.
    DoorLockBlueprint lock;
    lock.segment_key = "wall-1";
    m.world.door_locks = {lock};
    return m;
}

TEST(LegacyUpgrade, GivesStableIdentitiesAndTheVersionFourEnvelope) {
    WorldPackageManifest first = legacy_manifest();
    ASSERT_TRUE(upgrade_legacy_world_package(first));
    // A second, separately built world shows that nothing random and no clock enters the result.
    WorldPackageManifest second = legacy_manifest();
    ASSERT_TRUE(upgrade_legacy_world_package(second));
    EXPECT_EQ(first, second);

    const auto& w = first.world;
    ASSERT_TRUE(w.id);
    EXPECT_TRUE(is_lowercase_canonical_uuid(*w.id));
    EXPECT_EQ(w.room_id, w.id);
    EXPECT_EQ(w.revision, 1u);
    EXPECT_EQ(first.metadata->canonical_uri, "urn:uuid:" + *w.id);
    EXPECT_EQ(first.metadata->title, "Old room");
    // The legacy manifest sets no reader version; the upgrade supplies it.
    EXPECT_EQ(first.min_reader_version, 3u);
    EXPECT_TRUE(first.extensions->empty());
    EXPECT_TRUE(first.permissions->local_file_access);
    EXPECT_FALSE(first.conformance_level);

    // The new world id serves as the namespace for the entities, and each identity comes from that
    // namespace, the kind and the old short key.
    const util::Uuid name_space = util::Uuid::parse(*w.id).value();
    EXPECT_EQ(w.sources[0].key, legacy_entity_identity(name_space, "source", "photos"));
    EXPECT_EQ(w.sources[0].uri, "content/photos/file.txt");
    EXPECT_EQ(w.sources[0].availability, SourceAvailability::Included);
    EXPECT_FALSE(w.sources[1].uri);
    EXPECT_EQ(w.sources[1].availability, SourceAvailability::Placeholder);
    // From here on references are compared with the target's actual new key, so they hold only if
    // both sides were changed in the same way.
    EXPECT_EQ(w.objects[0].source_key, w.sources[0].key);
    EXPECT_EQ(w.objects[0].mounted->segment_key, w.segments[0].key);
    EXPECT_EQ(w.objects[0].mounted->covered_segment_keys->at(0), w.segments[0].key);
    EXPECT_EQ(w.wall_posters[0].segment_key, w.segments[0].key);
    EXPECT_EQ(w.wall_posters[0].presentation->asset_key, w.poster_assets->at(0).key);
    EXPECT_EQ(w.poster_assets->at(0).uri, "assets/posters/cover.png");
    EXPECT_EQ(w.door_locks[0].segment_key, w.segments[0].key);
    EXPECT_EQ(w.lights[0].key, legacy_entity_identity(name_space, "light", "light-1"));

    // The computed chunks replace the declared one and name the new keys.
    ASSERT_EQ(w.spatial_chunks->size(), 2u);
    EXPECT_EQ(w.spatial_chunks->at(1).segment_keys, std::vector<std::string>{w.segments[0].key});
    EXPECT_EQ(w.spatial_chunks->at(0).storage_container_keys, std::vector<std::string>{w.storage_containers[0].key});
}

TEST(LegacyUpgrade, IdentitiesFollowTheExportTimeAndTheWorldName) {
    WorldPackageManifest base = legacy_manifest();
    WorldPackageManifest later = legacy_manifest();
    // One millisecond is enough to make it a different world.
    later.exported_at_utc_ms += 1;
    WorldPackageManifest renamed = legacy_manifest();
    renamed.world.name = "New room";
    // Pointers are used so that the three worlds themselves are upgraded and not copies of them.
    for (auto* m : {&base, &later, &renamed}) ASSERT_TRUE(upgrade_legacy_world_package(*m));
    EXPECT_NE(base.world.id, later.world.id);
    EXPECT_NE(base.world.id, renamed.world.id);
    // The box has the same short key in both worlds. Its identity differs because the namespace,
    // the world id, does.
    EXPECT_NE(base.world.objects[0].key, later.world.objects[0].key);
}

TEST(LegacyUpgrade, DanglingReferencesAreRefused) {
    // Each change breaks one reference and leaves the rest alone. The covered list keeps its valid
    // first entry and gains a bad second one, so every entry has to be looked up. Clearing the
    // sources leaves the box pointing at "photos", which is then gone.
    const std::vector<std::function<void(WorldPackageManifest&)>> faults = {
        [](auto& m) { m.world.objects[0].source_key = "missing"; },
        [](auto& m) { m.world.door_locks[0].segment_key = "missing"; },
        [](auto& m) { m.world.wall_posters[0].presentation->asset_key = "missing"; },
        [](auto& m) { m.world.objects[0].mounted->covered_segment_keys->push_back("missing"); },
        [](auto& m) { m.world.sources.clear(); },
    };
    for (std::size_t i = 0; i < faults.size(); ++i) {
        // A fresh world each time, because the upgrade works in place and may have changed part of
        // it before failing.
        WorldPackageManifest m = legacy_manifest();
        faults[i](m);
        auto result = upgrade_legacy_world_package(m);
        ASSERT_FALSE(result) << i;
        EXPECT_EQ(result.error().kind(), ErrorKind::InvalidWorldPackage) << i;
    }
}

TEST(LegacyUpgrade, VersionFourPassesUnchanged) {
    WorldPackageManifest m = testing::valid_chunked(4);
    (*m.extensions)["org.example.kept"] = testing::tree("1");
    // Copied before the call, since the upgrade writes to its argument. The extension added above
    // is part of the comparison: version 4 keeps what the version-3 upgrade drops.
    const WorldPackageManifest before = m;
    ASSERT_TRUE(upgrade_legacy_world_package(m));
    EXPECT_EQ(m, before);
}

}  // namespace
}  // namespace vantarel::package
