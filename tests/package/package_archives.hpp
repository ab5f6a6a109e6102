/*
 * Builds a package in memory as plain parts, so that a test can take a consistent one, change a
 * part and only then turn it into a zip. legacy_package and v5_package each pair a manifest with
 * entries whose names and contents agree with it, and PackageParts::writer joins the two. The
 * sizes and digests declared in the manifest are not recalculated there: after an edit they stay
 * as they were unless the test updates them.
 */
#pragma once
// Whole package archives for tests: world.json and the entries in order, from a manifest of the
// fixtures, for a test to break one part at a time.

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "package/package_fixtures.hpp"
#include "records/world/manifest.hpp"
#include "support/image_bytes.hpp"
#include "support/raw_zip_writer.hpp"
#include "util/sha.hpp"

namespace vantarel::package::testing::archives {

using records::world::WorldPackageManifest;
using vantarel::testing::RawZipEntry;
using vantarel::testing::RawZipWriter;

inline const std::string kPng = vantarel::testing::images::as_string(vantarel::testing::images::png(4, 3));

inline RawZipEntry file_entry(std::string name, std::string data = {}) {
    return RawZipEntry(std::move(name), std::move(data));
}

// The entry holds no data, only a claimed size, so a test of size limits need not build that many
// bytes.
inline RawZipEntry declared_entry(std::string name, std::uint32_t size) {
    RawZipEntry entry(std::move(name));
    entry.declared_size = size;
    return entry;
}

// A package as the tests build it: world.json first (written from the manifest unless replaced), then
// the entries in order.
struct PackageParts {
    WorldPackageManifest manifest;
    std::vector<RawZipEntry> entries;
    std::optional<RawZipEntry> world_json;  // in place of the manifest's own
    bool omit_world_json = false;

    // Returns the first exact match, so of two entries with the same name only the earlier is
    // reached. The generated world.json is not in entries and cannot be found here. A wrong name
    // throws, so a test does not go on with an unchanged package.
    std::size_t find(std::string_view name) const {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name) return i;
        throw std::runtime_error("no entry " + std::string(name));
    }
    // The reference points into entries, so a later remove or insertion can leave it dangling.
    RawZipEntry& at(std::string_view name) { return entries[find(name)]; }
    void remove(std::string_view name) { entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(find(name))); }

    // Reads the parts anew on each call, so edits made afterwards do not reach a writer already
    // returned. omit_world_json wins over world_json when both are set.
    RawZipWriter writer() const {
        RawZipWriter zip;
        if (!omit_world_json)
            zip.add(world_json ? *world_json : RawZipEntry("world.json", manifest.to_pretty_json(), true));
        for (const auto& entry : entries) zip.add(entry);
        return zip;
    }
};

inline PackageParts legacy_package() {
    PackageParts parts{valid_legacy_world(kPng, 4, 3), {}, {}, false};
    parts.entries = {RawZipEntry("content/"),
                     RawZipEntry("content/src1/"),
                     RawZipEntry("content/src1/docs/"),
                     file_entry("content/src1/docs/a.txt", "hello"),
                     RawZipEntry("assets/"),
                     RawZipEntry("assets/posters/"),
                     file_entry("assets/posters/a1.png", kPng)};
    return parts;
}

inline constexpr const char* kSourceKey = "7c29d5c4-e8a7-45b3-8714-06e5d4c3b2a9";
inline constexpr const char* kContentUri = "content/docs/readme.txt";
inline const std::string kContent = "read me first";

// A version-5 package with one included file source shown by one box, filed in one inline chunk.
inline PackageParts v5_package() {
    using namespace records::world;
    WorldPackageManifest m = valid_envelope(5);
    m.content_mode = records::package::PackageContentMode::WithSources;
    auto& w = m.world;
    for (std::string* color : {&w.ceiling_color, &w.floor_color, &w.boundary_north_color, &w.boundary_south_color,
                               &w.boundary_west_color, &w.boundary_east_color})
        *color = "#FFFFFF";
    w.poster_assets = std::vector<PosterAssetBlueprint>{};
    SourceBlueprint source;
    source.key = kSourceKey;
    source.display_name = "readme.txt";
    source.kind = records::SourceKind::File;
    source.uri = kContentUri;
    source.availability = SourceAvailability::Included;
    w.sources.push_back(source);
    SourceObjectBlueprint object;
    object.key = kObjectKey;
    object.source_key = kSourceKey;
    object.name = "readme.txt";
    object.color = "#112233";
    object.grid_x = 3;
    object.grid_z = 4;
    w.objects.push_back(object);
    SpatialChunkBlueprint chunk;
    chunk.id = kChunkId;
    chunk.max_grid_x = 32;
    chunk.max_grid_z = 32;
    chunk.object_keys = {kObjectKey};
    chunk.anchors = {{ChunkEntityKind::Object, kObjectKey, 3, 4}};
    w.spatial_chunks = std::vector{chunk};
    m.integrity.emplace();
    m.integrity->algorithm = "sha256";
    m.integrity->canonicalization = "JCS-RFC8785";
    // Size and digest are taken from kContent, 13 bytes here, so a new text needs no other change.
    m.integrity->files = {{kContentUri, "text/plain", kContent.size(), util::sha256_hex(kContent)}};
    // Must follow every other change to m: seal hashes the manifest and the file list as they
    // stand, and a field set later would leave a stale digest.
    seal(m);
    PackageParts parts{std::move(m), {}, {}, false};
    parts.entries = {RawZipEntry("content/"), RawZipEntry("content/docs/"), file_entry(kContentUri, kContent)};
    return parts;
}

}  // namespace vantarel::package::testing::archives
