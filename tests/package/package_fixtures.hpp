/*
 * Builds manifests in memory, each consistent in itself, from fixed keys that the tests share.
 * valid_envelope lays the base for versions 4 and 5, valid_chunked adds entities and a chunk to
 * it, and valid_legacy_world builds a version-3 manifest on its own. None of the three fills
 * integrity: a version-5 test that needs it has to create it, list its files and call seal last.
 * Each builder returns a new value, so a change in one test does not reach another.
 */
#pragma once
// Manifests that pass the reader's rules, for tests to break one rule at a time.

#include <string>
#include <vector>

#include <array>

#include "error/error_kind.hpp"
#include "json/parse.hpp"
#include "json/writer.hpp"
#include "records/world/manifest.hpp"
#include "util/sha.hpp"

namespace vantarel::package::testing {

// The detail kinds the package checks answer, and a digest that any rule accepts as well formed.
inline constexpr ErrorKind kInvalid = ErrorKind::InvalidWorldPackageDetail;
inline constexpr ErrorKind kUnsafe = ErrorKind::UnsafeWorldPackageDetail;
inline constexpr ErrorKind kTooLarge = ErrorKind::WorldPackageTooLargeDetail;
inline constexpr const char* kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// Throws on bad JSON with the text in the message, so a slip in a fixture is not taken for a
// result of the code under test. The parsed document is moved into the returned Tree.
inline json::Tree tree(std::string_view text) {
    auto document = json::parse(text);
    if (!document) throw std::runtime_error("fixture JSON does not parse: " + std::string(text));
    return json::Tree(std::move(*document));
}

// Versions below 5 get the first five names; 5 and above get five more, ten in all.
inline std::vector<std::string> mandatory_features(std::uint32_t version) {
    std::vector<std::string> names = {"stable-uuids", "source-placeholders", "relative-asset-uris", "sha256-assets",
                                      "spatial-chunks"};
    if (version >= 5)
        for (const char* name :
             {"external-chunks", "jcs-integrity", "snapshot-root-digest", "world-deep-links", "conformance-levels"})
            names.emplace_back(name);
    return names;
}

// The builders repeat these keys wherever one record refers to another: kSegmentKey, for example,
// stands in the segment, in its poster and in the chunk.
inline constexpr const char* kWorldId = "0b9e4a3c-5f1d-4c2a-9e8b-7a6d5c4b3a21";
inline constexpr const char* kRoomId = "1c8f3b2a-4e0d-4b19-8d7a-6c5b4a392810";
inline constexpr const char* kChunkId = "2d7e2a19-3dfc-4a08-9c69-5b4a39281f0e";
inline constexpr const char* kObjectKey = "3e6d1908-2ceb-49f7-8b58-4a3928170efd";
inline constexpr const char* kSegmentKey = "4f5c08f7-1bda-48e6-9a47-392817f6fdec";
inline constexpr const char* kLightKey = "5a4bf7e6-0ac9-47d5-8936-2817f6e5ecdb";
inline constexpr const char* kPosterKey = "6b3ae6d5-f9b8-46c4-9825-17f6e5d4dbca";

// Fills worldJsonSha256 and rootDigest of a version-5 manifest as a writer would.
inline void seal(records::world::WorldPackageManifest& m) {
    // integrity must already hold a value and its final file list: it is dereferenced without a
    // check, and the list goes into the root digest.
    auto& integrity = *m.integrity;
    records::world::WorldPackageManifest document = m;
    // The digest is stored inside integrity, so integrity is removed from a copy before hashing;
    // otherwise the digest would depend on itself. It follows that algorithm, canonicalization and
    // signatures enter neither digest.
    document.integrity.reset();
    integrity.world_json_sha256 = util::sha256_hex(*document.canonical_bytes());
    auto files = records::package::integrity_files_to_json_value(integrity.files);
    const std::array<json::Member, 2> members = {{
        {"files", files->value()},
        {"worldJsonSha256", json::Value::string(integrity.world_json_sha256)},
    }};
    // The root digest covers a small object made of the file list and the world digest, so it has
    // to be computed second. A change to a file entry alone alters the root digest and leaves the
    // world digest as it was.
    integrity.root_digest = util::sha256_hex(*json::to_canonical(json::Value::object(members)));
}

// The envelope of a version-4 or -5 manifest with an empty 32 x 32 world.
inline records::world::WorldPackageManifest valid_envelope(std::uint32_t version) {
    records::world::WorldPackageManifest m;
    m.format = "vantarel.world-package";
    m.format_version = version;
    m.min_reader_version = version;
    m.profiles = std::vector{records::package::WorldProfile::Archive, records::package::WorldProfile::Web};
    if (version >= 5) m.conformance_level = records::package::ConformanceLevel::Level1;
    m.required_features = mandatory_features(version);
    m.optional_features = std::vector<std::string>{};
    m.metadata.emplace();
    m.metadata->title = "Garden room";
    m.metadata->language = "en";
    // Only version 4 gets a canonical URI. It is built from the same kWorldId that becomes the
    // world's id below, so a test that changes one of them makes the two disagree.
    if (version == 4) m.metadata->canonical_uri = std::string("urn:uuid:") + kWorldId;
    m.permissions.emplace();
    m.permissions->world_navigation = true;
    m.safety.emplace();
    m.safety->web_sandbox_required = true;
    m.safety->asset_uri_schemes = {"relative"};
    m.extensions.emplace();
    m.world.id = kWorldId;
    if (version >= 5) {
        m.world.room_id = kRoomId;
        m.world.revision = 1;
    }
    m.world.name = "Garden room";
    m.world.grid_width = 32;
    m.world.grid_depth = 32;
    return m;
}

// The envelope with one object, one segment, one light and one wall poster, all filed in one chunk
// over the whole grid, anchored where the reader computes them.
inline records::world::WorldPackageManifest valid_chunked(std::uint32_t version) {
    using namespace records::world;
    WorldPackageManifest m = valid_envelope(version);
    SourceObjectBlueprint object;
    object.key = kObjectKey;
    object.grid_x = 3;
    object.grid_z = 4;
    m.world.objects.push_back(object);
    SegmentBlueprint segment;
    segment.key = kSegmentKey;
    segment.grid_x = 10;
    segment.grid_z = 0;
    m.world.segments.push_back(segment);
    LightBlueprint light;
    light.key = kLightKey;
    light.grid_x = 32;  // on the far edge: anchored at the last cell
    light.grid_z = 32;
    m.world.lights.push_back(light);
    // The poster is given no cell of its own: it names its segment, and its anchor below is that
    // segment's cell, (10, 0).
    PosterBlueprint poster;
    poster.key = kPosterKey;
    poster.segment_key = kSegmentKey;
    m.world.wall_posters.push_back(poster);
    SpatialChunkBlueprint chunk;
    chunk.id = kChunkId;
    chunk.max_grid_x = 32;
    chunk.max_grid_z = 32;
    // Each entity added above is listed under its kind. An entity added to this world needs its
    // key here too and, from version 5, an anchor.
    chunk.object_keys = {kObjectKey};
    chunk.segment_keys = {kSegmentKey};
    chunk.light_keys = {kLightKey};
    chunk.wall_poster_keys = {kPosterKey};
    // Version 4 gets no anchors. In version 5 the object at (3, 4) and the segment at (10, 0) keep
    // their cells, while the light at (32, 32) moves to (31, 31), because a grid of 32 has cells 0
    // to 31.
    if (version >= 5)
        chunk.anchors = {{ChunkEntityKind::Object, kObjectKey, 3, 4},
                         {ChunkEntityKind::Segment, kSegmentKey, 10, 0},
                         {ChunkEntityKind::Light, kLightKey, 31, 31},
                         {ChunkEntityKind::WallPoster, kPosterKey, 10, 0}};
    m.world.spatial_chunks = std::vector{chunk};
    return m;
}

// A version-3 world with one of every entity that passes the whole world validation: an included folder
// source shown by a box, two walls carrying a poster with artwork, a locked door, a window, a cabinet,
// a floor line and a light.
inline records::world::WorldPackageManifest valid_legacy_world(const std::string& png_bytes = std::string(57, 'x'),
                                                               std::uint32_t png_width = 4,
                                                               std::uint32_t png_height = 3) {
    using namespace records::world;
    // The fields that valid_envelope sets for later versions, such as features and metadata, stay
    // at their defaults here, and keys are short names such as w1 instead of UUIDs.
    WorldPackageManifest m;
    m.format = "vantarel.world-package";
    m.format_version = 3;
    m.content_mode = records::package::PackageContentMode::WithSources;
    auto& w = m.world;
    w.name = "Garden room";
    w.grid_width = 32;
    w.grid_depth = 32;
    for (std::string* color : {&w.ceiling_color, &w.floor_color, &w.boundary_north_color, &w.boundary_south_color,
                               &w.boundary_west_color, &w.boundary_east_color})
        *color = "#FFFFFF";
    SourceBlueprint source;
    source.key = "src1";
    source.display_name = "Docs";
    source.kind = records::SourceKind::Directory;
    source.archive_path = "content/src1/docs";
    w.sources.push_back(source);
    SourceObjectBlueprint object;
    object.key = "obj1";
    object.source_key = "src1";
    object.name = "Docs";
    object.color = "#112233";
    object.grid_x = 2;
    object.grid_z = 2;
    w.objects.push_back(object);
    const auto segment = [](std::string key, std::int32_t x, std::int32_t z, records::PlanSegmentKind kind,
                            records::PlanSegmentOrientation orientation) {
        SegmentBlueprint s;
        s.key = std::move(key);
        s.grid_x = x;
        s.grid_z = z;
        s.kind = kind;
        s.orientation = orientation;
        // A door gets span 2 and the other kinds 1, so d1 has span 2 from x 20 while w1 has span 1
        // at x 10.
        s.span = kind == records::PlanSegmentKind::Door ? 2 : 1;
        s.color = s.negative_color = s.positive_color = "#C0C0C0";
        return s;
    };
    using records::PlanSegmentKind;
    using records::PlanSegmentOrientation;
    // w1 and w2 lie side by side at x 10 and 11 in one row, for a single poster to cover both. The
    // poster and the door lock below refer to these segments by key, so a renamed key has to
    // change there as well.
    w.segments = {segment("w1", 10, 5, PlanSegmentKind::Wall, PlanSegmentOrientation::Horizontal),
                  segment("w2", 11, 5, PlanSegmentKind::Wall, PlanSegmentOrientation::Horizontal),
                  segment("d1", 20, 5, PlanSegmentKind::Door, PlanSegmentOrientation::Horizontal),
                  segment("win1", 5, 10, PlanSegmentKind::Window, PlanSegmentOrientation::Vertical)};
    // This brace list and the next are filled by position and so depend on the member order of the
    // blueprint types.
    w.floor_lines.push_back({"fl1", 0, 0, 4, 0, "#000000"});
    w.lights.push_back({"l1", 16, 16});
    StorageContainerBlueprint cabinet;
    cabinet.key = "c1";
    cabinet.kind = records::StorageContainerKind::Cabinet;
    cabinet.grid_x = 25;
    cabinet.grid_z = 20;
    w.storage_containers.push_back(cabinet);
    PosterBlueprint poster;
    poster.key = "p1";
    poster.segment_key = "w1";
    poster.kind = records::WallPosterKind::Website;
    poster.title = "Site";
    poster.website_url = "https://example.com/";
    poster.covered_segment_keys = std::vector<std::string>{"w1", "w2"};
    PosterPresentationBlueprint presentation;
    presentation.height_meters = 1.0;
    presentation.vertical_center_meters = 2.0;
    presentation.background_color = presentation.text_color = presentation.accent_color = "#123456";
    // Joins the poster to the asset built at the end, whose key is also a1.
    presentation.asset_key = "a1";
    presentation.image_alt = "A picture";
    // Stores a copy, so the presentation has to be complete before this line.
    poster.presentation = presentation;
    w.wall_posters.push_back(poster);
    DoorLockBlueprint lock;
    lock.segment_key = "d1";
    lock.question = "Which colour?";
    lock.timeout_seconds = 60;
    w.door_locks.push_back(lock);
    PosterAssetBlueprint asset;
    asset.key = "a1";
    asset.archive_path = "assets/posters/a1.png";
    asset.mime_type = "image/png";
    // Size and digest are computed from png_bytes, but width and height are taken as the caller
    // gives them. The default bytes are 57 times the letter x and no picture, so a test that reads
    // the image must pass real bytes with their true dimensions.
    asset.size_bytes = png_bytes.size();
    asset.sha256 = util::sha256_hex(png_bytes);
    asset.width_pixels = png_width;
    asset.height_pixels = png_height;
    w.poster_assets = std::vector{asset};
    return m;
}

}  // namespace vantarel::package::testing
