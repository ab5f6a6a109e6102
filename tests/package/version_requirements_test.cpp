/*
 * Runs two manifest validators over tables of small edits, each of which breaks one rule or sits
 * just inside a limit. For each row, run() takes a new valid chunked manifest of the row's
 * version, applies the edit, calls the chosen check and compares the error kind and message. Since
 * a check returns a single error, an edit must leave earlier rules satisfied, which is why many
 * rows adjust several fields together. The two tables expect different wording, and in places
 * different outcomes, for similar edits, because each check has its own rules.
 */
#include "package/version_requirements.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "package/conformance_levels.hpp"
#include "package/package_fixtures.hpp"
#include "util/uuid.hpp"

namespace vantarel::package {
namespace {

using testing::kDigest;
using testing::kInvalid;
using testing::kTooLarge;

using records::world::ChunkEntityKind;
using records::world::SpatialChunkBlueprint;
using records::world::WorldPackageManifest;
using Mutation = std::function<void(WorldPackageManifest&)>;
using Check = Result<void> (*)(const WorldPackageManifest&);

// The optional is dereferenced without a test, so spatial_chunks must be set; at(0) throws if the
// list is empty. The returned reference is into the manifest, and a later push_back on the list
// can invalidate it.
SpatialChunkBlueprint& chunk0(WorldPackageManifest& m) { return m.world.spatial_chunks->at(0); }

// Many empty chunks of one cell each, for the chunk budgets.
void chunks_of_one_cell(WorldPackageManifest& m, std::size_t count) {
    // Replacing the world drops the entities that the chunked fixture had placed. The 4096-chunk
    // rows expect success with empty key lists, so no entity needing a chunk may remain here. Only
    // world is replaced, so a conformance level set beforehand survives.
    m.world = testing::valid_envelope(m.format_version).world;
    m.world.grid_width = 4096;
    m.world.grid_depth = 4096;
    std::vector<SpatialChunkBlueprint> chunks(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Hashing the index gives each chunk its own canonical id, so a count row cannot fail on a
        // repeated or malformed id first.
        chunks[i].id = util::Uuid::new_v5(util::Uuid::parse(testing::kWorldId).value(), std::to_string(i)).to_string();
        // Index 4095 gives the extent 4095 to 4096, which just fits the grid. From index 4096 on,
        // the columns start again at 0.
        chunks[i].min_grid_x = static_cast<std::int32_t>(i % 4096);
        chunks[i].max_grid_x = chunks[i].min_grid_x + 1;
        chunks[i].max_grid_z = 1;
    }
    m.world.spatial_chunks = std::move(chunks);
}

// Fills all four external-resource fields with values that agree, the URI carrying the same digest
// as sha256. A row calls this first and then spoils one field, so only that field's rule can fail.
void external(SpatialChunkBlueprint& c) {
    c.sha256 = kDigest;
    c.uri = std::string("chunks/sha256-") + kDigest + ".json";
    c.media_type = std::string(kChunkMediaType);
    c.size_bytes = 100;
}

// One table row. An empty message means the check must pass, and kind is then not looked at, so
// kInvalid in passing rows is only a filler.
struct VersionCase {
    const char* name;
    std::uint32_t version;
    Mutation mutate;
    ErrorKind kind;
    std::string message;  // empty: passes
};

void run(Check check, const std::vector<VersionCase>& cases) {
    for (const VersionCase& c : cases) {
        // A new manifest for each row keeps one row's edit from reaching the next.
        WorldPackageManifest manifest = testing::valid_chunked(c.version);
        c.mutate(manifest);
        auto result = check(manifest);
        if (c.message.empty()) {
            EXPECT_TRUE(result) << c.name << ": " << (result ? "" : result.error().debug_form());
            continue;
        }
        // ASSERT returns from run() on failure, so the remaining rows of that table are not tried;
        // the EXPECT lines let the loop go on.
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().kind(), c.kind) << c.name;
        // An error without detail is judged by its kind alone. The row whose message is "-" relies
        // on this: the text must be non-empty for a failure to be expected at all.
        if (result.error().detail()) {
            EXPECT_EQ(*result.error().detail(), c.message) << c.name;
        }
    }
}

TEST(VersionRequirements, EachRuleGivesItsMessage) {
    run(validate_world_version_requirements,
        {
            {"valid v4", 4, [](auto&) {}, kInvalid, ""},
            {"valid v5", 5, [](auto&) {}, kInvalid, ""},
            {"no id", 4, [](auto& m) { m.world.id.reset(); }, kInvalid, "formatVersion 4 or newer requires world.id"},
            {"id without hyphens", 4, [](auto& m) { m.world.id = "0b9e4a3c5f1d4c2a9e8b7a6d5c4b3a21"; }, kInvalid,
             "world.id must be a lowercase canonical UUID"},
            {"upper-case canonicalUri", 4,
             [](auto& m) { m.metadata->canonical_uri = "urn:uuid:0B9E4A3C-5F1D-4C2A-9E8B-7A6D5C4B3A21"; }, kInvalid,
             "metadata.canonicalUri must equal urn:uuid:<world.id>"},
            {"v5 ignores canonicalUri", 5, [](auto& m) { m.metadata->canonical_uri = "x"; }, kInvalid, ""},
            {"light key", 4, [](auto& m) { m.world.lights[0].key = "light-1"; }, kInvalid,
             "world.lights.key must be a lowercase canonical UUID"},
            {"asset key", 4,
             [](auto& m) {
                 // The first of the two assets gets a valid key, so the index [1] in the message
                 // shows that the later entry was the one refused.
                 m.world.poster_assets.emplace(2);
                 (*m.world.poster_assets)[0].key = testing::kChunkId;
                 (*m.world.poster_assets)[1].key = "A";
             },
             kInvalid, "world.posterAssets[1].key must be a lowercase canonical UUID"},
            {"no chunks", 4, [](auto& m) { m.world.spatial_chunks.reset(); }, kInvalid,
             "formatVersion 4 or newer requires world.spatialChunks"},
            {"empty chunks", 4, [](auto& m) { m.world.spatial_chunks->clear(); }, kTooLarge,
             "world.spatialChunks must contain 1 to 256 entries for its conformance level"},
            {"257 chunks without a level", 4, [](auto& m) { chunks_of_one_cell(m, 257); }, kTooLarge,
             "world.spatialChunks must contain 1 to 256 entries for its conformance level"},
            {"4096 chunks at level 2", 4,
             [](auto& m) {
                 // The budget follows the level: without one, 257 chunks are already too many,
                 // while level 2 accepts 4096.
                 m.conformance_level = records::package::ConformanceLevel::Level2;
                 chunks_of_one_cell(m, 4096);
             },
             kInvalid, ""},
            {"chunk id", 4, [](auto& m) { chunk0(m).id = "chunk"; }, kInvalid,
             "world.spatialChunks[0].id must be a lowercase canonical UUID"},
            {"33 cells wide", 4,
             [](auto& m) {
                 // The grid grows to 40 so that 33 still lies inside it; what fails is the width
                 // of 33 cells, one over the 32-cell side.
                 m.world.grid_width = 40;
                 chunk0(m).max_grid_x = 33;
             },
             kInvalid, "world.spatialChunks[0] has a duplicate ID or invalid bounded extent"},
            {"empty extent", 4, [](auto& m) { chunk0(m).max_grid_x = 0; }, kInvalid,
             "world.spatialChunks[0] has a duplicate ID or invalid bounded extent"},
            {"beyond the grid", 4,
             [](auto& m) {
                 // The width stays 33 - 1 = 32, which is allowed, so the far edge of the grid is
                 // what this extent breaks.
                 chunk0(m).min_grid_x = 1;
                 chunk0(m).max_grid_x = 33;
             },
             kInvalid, "world.spatialChunks[0] has a duplicate ID or invalid bounded extent"},
            {"repeated id", 4,
             [](auto& m) {
                 // The extent of one cell is valid, which leaves the repeated id as the only cause
                 // of the shared message.
                 SpatialChunkBlueprint copy;
                 copy.id = testing::kChunkId;
                 copy.max_grid_x = 1;
                 copy.max_grid_z = 1;
                 m.world.spatial_chunks->push_back(copy);
             },
             kInvalid, "world.spatialChunks[1] has a duplicate ID or invalid bounded extent"},
            {"object in two chunks", 4,
             [](auto& m) {
                 // This chunk overlaps chunk 0 but has an id of its own. The expected message is
                 // about the key, so overlapping extents are not refused before that.
                 SpatialChunkBlueprint other;
                 other.id = testing::kRoomId;
                 other.max_grid_x = 1;
                 other.max_grid_z = 1;
                 other.object_keys = {testing::kObjectKey};
                 m.world.spatial_chunks->push_back(other);
             },
             kInvalid, "world.spatialChunks[1].objectKeys duplicates an entity across chunks"},
            {"light twice in one chunk", 4, [](auto& m) { chunk0(m).light_keys.push_back(testing::kLightKey); },
             kInvalid, "world.spatialChunks[0].lightKeys duplicates an entity across chunks"},
            {"light in no chunk", 4, [](auto& m) { chunk0(m).light_keys.clear(); }, kInvalid,
             "world.spatialChunks.lightKeys must cover every matching entity exactly once"},
            {"key naming no light", 4, [](auto& m) { chunk0(m).light_keys.push_back(testing::kRoomId); }, kInvalid,
             "world.spatialChunks.lightKeys must cover every matching entity exactly once"},
            {"v4 ignores anchors", 4,
             [](auto& m) {
                 // The key is no UUID and (99, 99) is outside the chunk, so this passes only
                 // because version 4 does not look at anchors.
                 chunk0(m).anchors.push_back({ChunkEntityKind::Light, "x", 99, 99});
             },
             kInvalid, ""},
            {"missing anchor", 5, [](auto& m) { chunk0(m).anchors.pop_back(); }, kInvalid,
             "world.spatialChunks[0].anchors must declare every chunk entity exactly once"},
            {"anchor key", 5, [](auto& m) { chunk0(m).anchors[0].key = "o"; }, kInvalid,
             "world.spatialChunks[0].anchors.key must be a lowercase canonical UUID"},
            {"unclamped corner", 5, [](auto& m) { chunk0(m).anchors[2].grid_x = 32; }, kInvalid,
             "world.spatialChunks[0] has a duplicate anchor or geometry outside its declared bounds"},
            {"anchor for another kind", 5, [](auto& m) { chunk0(m).anchors[3].kind = ChunkEntityKind::FloorLine; },
             kInvalid, "world.spatialChunks[0].anchors and entity key lists disagree"},
            {"sha256 without mediaType", 5,
             [](auto& m) {
                 external(chunk0(m));
                 chunk0(m).media_type.reset();
             },
             kInvalid, "world.spatialChunks[0] must declare uri, mediaType, sizeBytes, and sha256 together"},
            {"external chunk", 5, [](auto& m) { external(chunk0(m)); }, kInvalid, ""},
            {"size 0", 5,
             [](auto& m) {
                 external(chunk0(m));
                 // Sizes start at 1, so 0 fails although the field is present and the declaration
                 // is complete.
                 chunk0(m).size_bytes = 0;
             },
             kInvalid, "world.spatialChunks[0] has an invalid mediaType or sizeBytes"},
            {"size over 8 MiB", 5,
             [](auto& m) {
                 external(chunk0(m));
                 // 8 * 1024 * 1024 is 8388608, and this is one byte more.
                 chunk0(m).size_bytes = 8'388'609;
             },
             kInvalid, "world.spatialChunks[0] has an invalid mediaType or sizeBytes"},
            {"upper-case extension", 5,
             [](auto& m) {
                 external(chunk0(m));
                 // The digest part still matches, so the capital letters in the extension alone
                 // make the URI invalid.
                 chunk0(m).uri = std::string("chunks/sha256-") + kDigest + ".JSON";
             },
             kInvalid, "chunks resources must use hash-addressed relative URIs"},
            {"capital digest", 5,
             [](auto& m) {
                 external(chunk0(m));
                 // The URI keeps kDigest. The expected message is about the letter case of sha256,
                 // not about a URI that disagrees with it.
                 chunk0(m).sha256 = "9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08";
             },
             kInvalid, "sha256 must be lowercase hexadecimal"},
            {"unsafe uri", 5,
             [](auto& m) {
                 external(chunk0(m));
                 chunk0(m).uri = "chunks/../x";
             },
             ErrorKind::UnsafeWorldPackage, "-"},
            {"poster anchored away from its segment", 5, [](auto& m) { chunk0(m).anchors[3].grid_x = 11; }, kInvalid,
             "chunk anchors must match the hydrated entity geometry exactly"},
            {"floor line on the far edge", 5,
             [](auto& m) {
                 records::world::FloorLineBlueprint line;
                 line.key = testing::kRoomId;
                 // Column 32 is the grid's far edge and is clamped to 31 in the anchor below,
                 // while 5 stays as it is. The line, its chunk key and its anchor are added
                 // together because leaving out one would break coverage or agreement.
                 line.start_grid_x = 32;
                 line.start_grid_z = 5;
                 m.world.floor_lines.push_back(line);
                 chunk0(m).floor_line_keys.push_back(testing::kRoomId);
                 chunk0(m).anchors.push_back({ChunkEntityKind::FloorLine, testing::kRoomId, 31, 5});
             },
             kInvalid, ""},
        });
}

TEST(ConformanceLevels, TheVersionFiveReaderChecksIdentityAndChunkDeclarations) {
    run(validate_world_identity_v5,
        {
            {"valid", 5, [](auto&) {}, kInvalid, ""},
            {"version 4", 4, [](auto&) {}, kInvalid, "the v5 reader requires formatVersion 5"},
            {"envelope first", 5, [](auto& m) { m.profiles.reset(); }, kInvalid,
             "formatVersion 4 or newer requires profiles"},
            {"canonicalUri", 5,
             [](auto& m) { m.metadata->canonical_uri = std::string("urn:uuid:") + testing::kWorldId; }, kInvalid,
             "formatVersion 5 uses world.id and optional metadata.canonicalUrl, not metadata.canonicalUri"},
            {"canonicalUrl", 5, [](auto& m) { m.metadata->canonical_url = "https://example.com/w"; }, kInvalid, ""},
            {"no id", 5, [](auto& m) { m.world.id.reset(); }, kInvalid, "world.id is required"},
            {"no room", 5, [](auto& m) { m.world.room_id.reset(); }, kInvalid, "world.roomId is required"},
            {"room id", 5, [](auto& m) { m.world.room_id = "room"; }, kInvalid,
             "world.roomId must be a lowercase canonical UUID"},
            {"revision 0", 5, [](auto& m) { m.world.revision = 0; }, kInvalid, "world.revision must be positive"},
            {"no chunks", 5, [](auto& m) { m.world.spatial_chunks.reset(); }, kInvalid,
             "world.spatialChunks is required"},
            {"257 chunks at level 1", 5, [](auto& m) { chunks_of_one_cell(m, 257); }, kTooLarge,
             "world.spatialChunks exceeds its conformance-level viewer budget"},
            {"4096 chunks at level 2", 5,
             [](auto& m) {
                 // As in the first table, level 2 raises the budget from 256 to at least 4096
                 // chunks.
                 m.conformance_level = records::package::ConformanceLevel::Level2;
                 chunks_of_one_cell(m, 4096);
             },
             kInvalid, ""},
            {"bad extent", 5, [](auto& m) { chunk0(m).min_grid_z = -1; }, kInvalid,
             "world.spatialChunks[0] has invalid bounds or a duplicate id"},
            {"anchored in two chunks", 5,
             [](auto& m) {
                 // This chunk is consistent in itself: its key list and anchor agree, and (3, 4)
                 // is inside its bounds. It can only fail because chunk 0 already anchors the same
                 // object.
                 SpatialChunkBlueprint other;
                 other.id = testing::kRoomId;
                 other.max_grid_x = 32;
                 other.max_grid_z = 32;
                 other.object_keys = {testing::kObjectKey};
                 other.anchors = {{ChunkEntityKind::Object, testing::kObjectKey, 3, 4}};
                 m.world.spatial_chunks->push_back(other);
             },
             kInvalid, "world.spatialChunks[1] has duplicate or out-of-bounds entity anchors"},
            {"anchor without key list", 5, [](auto& m) { chunk0(m).object_keys.clear(); }, kInvalid,
             "world.spatialChunks[0] key lists and anchors disagree"},
            {"uri without sha256", 5, [](auto& m) { chunk0(m).uri = "chunks/x.json"; }, kInvalid,
             "world.spatialChunks[0] has an incomplete external resource declaration"},
            {"bad media type", 5,
             [](auto& m) {
                 // All four fields are present, so the completeness rule passes and the media type
                 // itself is what gets refused.
                 external(chunk0(m));
                 chunk0(m).media_type = "application/json";
             },
             kInvalid, "world.spatialChunks[0] has invalid external resource metadata"},
            {"entity lists are not compared", 5, [](auto& m) { m.world.lights.clear(); }, kInvalid, ""},
        });
}

}  // namespace
}  // namespace vantarel::package
