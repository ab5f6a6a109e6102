/*
 * Checks the declared poster assets and sources of a manifest against a table of paths, sizes,
 * digests and names. Each row fills a new valid envelope, then the poster check runs, followed by
 * the source check if the first succeeded, both working with the same DeclaredLocations. The first
 * error is compared by kind and exact message. Rows come in near pairs, one just inside a limit
 * and one just past it, so a changed boundary shows up as a single failing row.
 */
#include "package/world_locations.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "package/package_fixtures.hpp"

namespace vantarel::package {
namespace {

using testing::kDigest;
using testing::kInvalid;
using testing::kTooLarge;
using testing::kUnsafe;

using records::world::PosterAssetBlueprint;
using records::world::SourceAvailability;
using records::world::SourceBlueprint;
using records::world::WorldPackageManifest;

// Builds an asset that passes as long as the caller's key, URI and MIME type do; rows then
// overwrite one or two fields. It fills uri and leaves archive_path alone, which is why a version
// 3 manifest refuses it. In version 5 the URI must also contain kDigest, the digest set here.
PosterAssetBlueprint asset(std::string key, std::string uri, std::string mime = "image/png") {
    PosterAssetBlueprint a;
    a.key = std::move(key);
    a.uri = std::move(uri);
    a.mime_type = std::move(mime);
    a.size_bytes = 1000;
    a.sha256 = kDigest;
    a.width_pixels = 640;
    a.height_pixels = 480;
    return a;
}

// Versions below 4 get the location in archive_path and newer ones in uri. emplace() runs only on
// the newer branch, so a legacy source keeps its uri unset. The Included availability is what
// makes a location compulsory; the placeholder row changes it.
SourceBlueprint source(std::string key, std::string location, std::uint32_t version) {
    SourceBlueprint s;
    s.key = std::move(key);
    s.display_name = "Photos";
    (version < 4 ? s.archive_path : s.uri.emplace()) = std::move(location);
    s.availability = SourceAvailability::Included;
    return s;
}

// One table row. As fill receives an envelope of the given version, it has to add declarations in
// that version's form. The kind is ignored when message is empty.
struct LocationCase {
    const char* name;
    std::uint32_t version;
    std::function<void(WorldPackageManifest&)> fill;
    ErrorKind kind;
    std::string message;  // empty: passes
};

// Replaces the whole list, so the index in an expected message is the position in this call.
void add_assets(WorldPackageManifest& m, std::initializer_list<PosterAssetBlueprint> assets) {
    m.world.poster_assets = std::vector<PosterAssetBlueprint>(assets);
}

TEST(DeclaredLocations, EachRuleGivesItsMessage) {
    // The file name carries the same digest that asset() puts in sha256. Version 5 compares them:
    // another well-formed digest of 64 letters is refused as unsafe.
    const std::string v5_uri = std::string("assets/sha256-") + kDigest + ".png";
    const std::vector<LocationCase> cases = {
        {"upper-case extension", 4, [](auto& m) { add_assets(m, {asset("a", "assets/posters/cover.PNG")}); }, kInvalid,
         ""},
        {"png as webp", 4, [](auto& m) { add_assets(m, {asset("a", "assets/posters/cover.PNG", "image/webp")}); },
         kInvalid, "world.posterAssets[0] MIME type and extension disagree"},
        {"jpeg", 4,
         [](auto& m) {
             // Both spellings, .jpeg and .jpg, belong to image/jpeg. The keys and paths differ so
             // that no duplicate rule interferes.
             add_assets(m, {asset("a", "assets/posters/c.jpeg", "image/jpeg"),
                            asset("b", "assets/posters/d.jpg", "image/jpeg")});
         },
         kInvalid, ""},
        {"jpeg as png", 4, [](auto& m) { add_assets(m, {asset("a", "assets/posters/c.jpeg")}); }, kInvalid,
         "world.posterAssets[0] MIME type and extension disagree"},
        {"gif", 4, [](auto& m) { add_assets(m, {asset("a", "assets/posters/c.gif", "image/gif")}); }, kInvalid,
         "world.posterAssets[0].mimeType is unsupported"},
        {"bad key", 4, [](auto& m) { add_assets(m, {asset("a.b", "assets/posters/c.png")}); }, kInvalid,
         "world.posterAssets[0].key is invalid or duplicated"},
        {"repeated key", 4,
         [](auto& m) {
             // The paths differ, so the second asset can only be refused for its key.
             add_assets(m, {asset("a", "assets/posters/c.png"), asset("a", "assets/posters/d.png")});
         },
         kInvalid, "world.posterAssets[1].key is invalid or duplicated"},
        {"v4 without uri", 4,
         [](auto& m) {
             add_assets(m, {asset("a", "x")});
             (*m.world.poster_assets)[0].uri.reset();
         },
         kInvalid, "a formatVersion 4 or newer poster asset requires uri"},
        {"legacy without archivePath", 3, [](auto& m) { add_assets(m, {asset("a", "x")}); }, kInvalid,
         "a legacy poster asset requires archivePath"},
        {"v5 hash-addressed", 5, [v5_uri](auto& m) { add_assets(m, {asset("a", v5_uri)}); }, kInvalid, ""},
        {"v5 other digest", 5,
         [](auto& m) { add_assets(m, {asset("a", std::string("assets/sha256-") + std::string(64, 'a') + ".png")}); },
         kUnsafe, "world.posterAssets[0].uri must be a transport-neutral hash-addressed relative asset file"},
        {"v5 posters folder", 5, [](auto& m) { add_assets(m, {asset("a", "assets/posters/cover.png")}); }, kUnsafe,
         "world.posterAssets[0].uri must be a transport-neutral hash-addressed relative asset file"},
        {"v5 without dot", 5, [](auto& m) { add_assets(m, {asset("a", "assets/sha256-x")}); }, kUnsafe,
         "world.posterAssets[0].uri must be a transport-neutral hash-addressed relative asset file"},
        {"trailing slash", 4, [](auto& m) { add_assets(m, {asset("a", "assets/posters/c.png/")}); }, kUnsafe,
         "world.posterAssets[0].uri must be a transport-neutral hash-addressed relative asset file"},
        {"climbing", 4, [](auto& m) { add_assets(m, {asset("a", "assets/posters/../c.png")}); }, kUnsafe,
         "world.posterAssets[0].uri is invalid"},
        {"backslash", 4, [](auto& m) { add_assets(m, {asset("a", "assets\\posters\\c.png")}); }, kUnsafe,
         "world.posterAssets[0].uri is invalid"},
        {"leading dot only", 4, [](auto& m) { add_assets(m, {asset("a", "assets/posters/.png")}); }, kInvalid,
         "world.posterAssets[0].archivePath has no supported extension"},
        {"8 MiB", 4,
         [](auto& m) {
             // 8 * 1024 * 1024 = 8388608 is itself allowed; the next row adds one byte and fails.
             add_assets(m, {asset("a", "assets/posters/c.png")});
             (*m.world.poster_assets)[0].size_bytes = 8388608;
         },
         kInvalid, ""},
        {"8 MiB + 1", 4,
         [](auto& m) {
             add_assets(m, {asset("a", "assets/posters/c.png")});
             (*m.world.poster_assets)[0].size_bytes = 8388609;
         },
         kTooLarge, "world.posterAssets[0].sizeBytes must be 1 through 8388608"},
        {"empty", 4,
         [](auto& m) {
             add_assets(m, {asset("a", "assets/posters/c.png")});
             (*m.world.poster_assets)[0].size_bytes = 0;
         },
         kTooLarge, "world.posterAssets[0].sizeBytes must be 1 through 8388608"},
        {"nine of 8 MiB", 4,
         [](auto& m) {
             m.world.poster_assets.emplace();
             for (int i = 0; i < 9; ++i) {
                 // Each asset needs its own key and path, otherwise a duplicate or collision would
                 // be reported before the total is reached.
                 auto a = asset("a" + std::to_string(i), "assets/posters/c" + std::to_string(i) + ".png");
                 // Each size is allowed alone, but 9 * 8388608 = 75497472 is over the total of
                 // 67108864, which eight such assets would exactly fill.
                 a.size_bytes = 8388608;
                 m.world.poster_assets->push_back(a);
             }
         },
         kTooLarge, "poster assets exceed 67108864 total bytes"},
        {"8192 x 2929", 4,
         [](auto& m) {
             // 8192 * 2929 = 23994368 pixels is accepted, while one row more, 8192 * 2930 =
             // 24002560, is not. The width is the same in both, so the pixel count decides.
             add_assets(m, {asset("a", "assets/posters/c.png")});
             (*m.world.poster_assets)[0].width_pixels = 8192;
             (*m.world.poster_assets)[0].height_pixels = 2929;
         },
         kInvalid, ""},
        {"8192 x 2930", 4,
         [](auto& m) {
             add_assets(m, {asset("a", "assets/posters/c.png")});
             (*m.world.poster_assets)[0].width_pixels = 8192;
             (*m.world.poster_assets)[0].height_pixels = 2930;
         },
         kTooLarge, "world.posterAssets[0] exceeds the raster dimension or pixel limit"},
        {"8193 x 1", 4,
         [](auto& m) {
             // Only 8193 pixels in all, so the limit of 8192 on a side must fail here, not the
             // pixel count.
             add_assets(m, {asset("a", "assets/posters/c.png")});
             (*m.world.poster_assets)[0].width_pixels = 8193;
             (*m.world.poster_assets)[0].height_pixels = 1;
         },
         kTooLarge, "world.posterAssets[0] exceeds the raster dimension or pixel limit"},
        {"upper-case digest", 5,
         [](auto& m) {
             const std::string upper = "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08";
             // The URI and sha256 both use the capital form and so agree with each other, which
             // leaves the letter case of the digest as the fault to report.
             add_assets(m, {asset("a", "assets/sha256-" + upper + ".png")});
             (*m.world.poster_assets)[0].sha256 = upper;
         },
         kInvalid, "world.posterAssets[0].sha256 must be 64 lowercase hexadecimal characters"},
        {"letter-case collision", 4,
         [](auto& m) {
             // The two paths differ only in letter case, which Windows file names do not normally
             // tell apart, so unpacking could write one file over the other.
             add_assets(m, {asset("a", "assets/posters/A.png"), asset("b", "assets/posters/a.png")});
         },
         kUnsafe, "world.posterAssets[1].uri collides under Windows path rules"},
        {"sources colliding", 4,
         [](auto& m) {
             m.world.sources.push_back(source("s1", "content/a/Notes", 4));
             // The trailing dot and space make this path invalid on its own, so it is refused
             // before the likeness to the first source matters. The next row drops them to reach
             // the collision message.
             m.world.sources.push_back(source("s2", "content/A/notes. ", 4));
         },
         kUnsafe, "world.sources[1].uri is invalid"},
        {"sources colliding by case", 4,
         [](auto& m) {
             m.world.sources.push_back(source("s1", "content/a/Notes", 4));
             m.world.sources.push_back(source("s2", "content/A/notes", 4));
         },
         kUnsafe, "world.sources[1].uri collides with another source under Windows path rules"},
        {"legacy source", 3, [](auto& m) { m.world.sources.push_back(source("s1", "content/s1/photos", 3)); }, kInvalid,
         ""},
        {"legacy source of another key", 3,
         [](auto& m) { m.world.sources.push_back(source("s1", "content/s2/photos", 3)); }, kInvalid,
         "world.sources[0].uri is invalid"},
        {"legacy source of two components", 3,
         [](auto& m) { m.world.sources.push_back(source("s1", "content/s1", 3)); }, kInvalid,
         "world.sources[0].uri is invalid"},
        {"unsafe source", 4, [](auto& m) { m.world.sources.push_back(source("s1", "content/s1/../x", 4)); }, kUnsafe,
         "world.sources[0].uri is invalid"},
        {"legacy source without archivePath", 3, [](auto& m) { m.world.sources.push_back(source("s1", "", 3)); },
         kInvalid, "a legacy source requires archivePath"},
        {"v4 included without uri", 4,
         [](auto& m) {
             auto s = source("s1", "", 4);
             // source() has already set uri, so it must be reset to stand for a missing value
             // rather than an empty one.
             s.uri.reset();
             m.world.sources.push_back(s);
         },
         kInvalid, "an included formatVersion 4 or newer source requires uri"},
        {"placeholder without uri", 4,
         [](auto& m) {
             auto s = source("s1", "", 4);
             s.uri.reset();
             // A placeholder has no content in the package, so the same missing uri is accepted
             // here.
             s.availability = SourceAvailability::Placeholder;
             m.world.sources.push_back(s);
         },
         kInvalid, ""},
        {"repeated source key", 4,
         [](auto& m) {
             // Different folders keep the paths apart, so the repeated key is the only conflict.
             m.world.sources.push_back(source("s1", "content/a/x", 4));
             m.world.sources.push_back(source("s1", "content/b/x", 4));
         },
         kInvalid, "world.sources[1].key duplicates \"s1\""},
        {"bad source key", 4, [](auto& m) { m.world.sources.push_back(source("", "content/a/x", 4)); }, kInvalid,
         "world.sources[0].key is invalid"},
        {"leading space", 4,
         [](auto& m) {
             auto s = source("s1", "content/a/x", 4);
             // The name is refused, not trimmed, when it starts with a space.
             s.display_name = " Photos";
             m.world.sources.push_back(s);
         },
         kInvalid, "world.sources[0].displayName must be a trimmed name of 1 to 80 characters"},
        {"80 characters", 4,
         [](auto& m) {
             auto s = source("s1", "content/a/x", 4);
             // 80 characters is the longest name allowed; the row after this uses 81.
             s.display_name = std::string(80, 'p');
             m.world.sources.push_back(s);
         },
         kInvalid, ""},
        {"81 characters", 4,
         [](auto& m) {
             auto s = source("s1", "content/a/x", 4);
             s.display_name = std::string(81, 'p');
             m.world.sources.push_back(s);
         },
         kInvalid, "world.sources[0].displayName must be a trimmed name of 1 to 80 characters"},
    };
    for (const LocationCase& c : cases) {
        WorldPackageManifest manifest = testing::valid_envelope(c.version);
        c.fill(manifest);
        // Made anew for each row, so locations from one row cannot collide with those of another,
        // yet shared by the two calls below.
        DeclaredLocations declared;
        auto result = validate_poster_asset_declarations(manifest, declared);
        // Running this only after success keeps a poster error from being overwritten by the
        // result of the source check.
        if (result) result = validate_source_declarations(manifest, declared);
        if (c.message.empty()) {
            EXPECT_TRUE(result) << c.name << ": " << (result ? "" : result.error().debug_form());
            continue;
        }
        // A failed ASSERT ends the whole test, so later rows are not reported; the streamed name
        // tells which row stopped it.
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().kind(), c.kind) << c.name;
        // detail() returns a pointer that may be null, so it is tested before the comparison below
        // dereferences it. Every refusal in this table must therefore carry a detail text.
        ASSERT_NE(result.error().detail(), nullptr) << c.name;
        EXPECT_EQ(*result.error().detail(), c.message) << c.name;
    }
}

}  // namespace
}  // namespace vantarel::package
