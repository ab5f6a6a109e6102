/*
 * Builds spatial chunks for small worlds and compares them with hand-worked grids, ids, key lists
 * and anchors. The expected numbers rest on a chunk side of 32 cells and on origins ordered by x,
 * then z, so chunk 2 of a two-by-two grid starts at (32, 0). Tests with entities take a fixture
 * manifest, edit its world and pass SpatialEntities::of(world) to the builder. One of them also
 * feeds the built chunks to the version validator, so the two must agree on clamping and coverage.
 */
#include "package/spatial_chunks.hpp"

#include <gtest/gtest.h>

#include "package/package_fixtures.hpp"
#include "package/version_requirements.hpp"
#include "util/uuid.hpp"

namespace vantarel::package {
namespace {

using records::world::ChunkEntityKind;
using records::world::WorldBlueprint;

WorldBlueprint world(std::int32_t width, std::int32_t depth) {
    WorldBlueprint w;
    w.id = testing::kWorldId;
    w.grid_width = width;
    w.grid_depth = depth;
    return w;
}

TEST(SpatialChunks, EveryChunkOfTheGridIsMadeInOriginOrder) {
    auto one = build_spatial_chunks(testing::kWorldId, SpatialEntities::of(world(1, 1)));
    ASSERT_TRUE(one);
    ASSERT_EQ(one->size(), 1u);
    EXPECT_EQ(one->front().max_grid_x, 1);
    EXPECT_EQ(one->front().max_grid_z, 1);
    EXPECT_TRUE(one->front().anchors.empty());

    // A width of 33 needs a second column holding one cell, 32 to 33, while a depth of 64 splits
    // evenly into two rows.
    auto four = build_spatial_chunks(testing::kWorldId, SpatialEntities::of(world(33, 64)));
    ASSERT_TRUE(four);
    std::vector<std::pair<int, int>> origins;
    for (const auto& chunk : *four) origins.emplace_back(chunk.min_grid_x, chunk.min_grid_z);
    EXPECT_EQ(origins, (std::vector<std::pair<int, int>>{{0, 0}, {0, 32}, {32, 0}, {32, 32}}));
    EXPECT_EQ((*four)[2].max_grid_x, 33);
    // 200 / 32 rounds up to 7 chunks a side, and 7 * 7 = 49.
    EXPECT_EQ(build_spatial_chunks(testing::kWorldId, SpatialEntities::of(world(200, 200)))->size(), 49u);

    const auto name_space = util::Uuid::parse(testing::kWorldId).value();
    EXPECT_EQ((*four)[1].id, util::Uuid::new_v5(name_space, "spatial-chunk:0:32").to_string());
}

TEST(SpatialChunks, IdentifiersDependOnlyOnTheWorldIdentity) {
    const auto plain = build_spatial_chunks(testing::kWorldId, SpatialEntities::of(world(64, 32))).value();
    // The prefix and capital letters change only the spelling, so the derived ids must stay the
    // same.
    const auto urn = build_spatial_chunks(std::string("urn:uuid:") + "0B9E4A3C-5F1D-4C2A-9E8B-7A6D5C4B3A21",
                                          SpatialEntities::of(world(64, 32)))
                         .value();
    const auto other = build_spatial_chunks(testing::kRoomId, SpatialEntities::of(world(64, 32))).value();
    EXPECT_EQ(plain, urn);
    EXPECT_NE(plain[0].id, other[0].id);
    EXPECT_FALSE(build_spatial_chunks("not a uuid", SpatialEntities::of(world(1, 1))));
}

TEST(SpatialChunks, EntitiesAreFiledAtTheirClampedCellAndPassTheReader) {
    auto manifest = testing::valid_chunked(5);
    WorldBlueprint& w = manifest.world;
    w.grid_width = 40;
    w.grid_depth = 40;
    // Corner 40 lies one past the last cell, 39, so the light is filed in chunk (32, 32) with
    // anchor (39, 39).
    w.lights[0].grid_x = 40;  // far corner
    w.lights[0].grid_z = 40;
    w.segments[0].grid_x = 40;  // a vertical wall on the far edge; the poster follows it
    records::world::FloorLineBlueprint line;
    line.key = "a10";
    line.start_grid_x = 40;
    w.floor_lines.push_back(line);
    line.key = "a9";
    w.floor_lines.push_back(line);

    auto chunks = build_spatial_chunks(*w.id, SpatialEntities::of(w));
    ASSERT_TRUE(chunks);
    ASSERT_EQ(chunks->size(), 4u);
    const auto& last_x = (*chunks)[2];  // origin (32, 0)
    // Keys stay in text order, where "a10" precedes "a9"; a numeric order would swap them.
    EXPECT_EQ(last_x.floor_line_keys, (std::vector<std::string>{"a10", "a9"}));
    EXPECT_EQ(last_x.segment_keys, std::vector<std::string>{testing::kSegmentKey});
    EXPECT_EQ(last_x.wall_poster_keys, std::vector<std::string>{testing::kPosterKey});
    EXPECT_EQ((*chunks)[3].light_keys, std::vector<std::string>{testing::kLightKey});
    EXPECT_EQ((*chunks)[3].anchors.at(0),
              (records::world::ChunkAnchorBlueprint{ChunkEntityKind::Light, testing::kLightKey, 39, 39}));
    EXPECT_EQ((*chunks)[0].object_keys, std::vector<std::string>{testing::kObjectKey});
    EXPECT_EQ(last_x.anchors.front().key, "4f5c08f7-1bda-48e6-9a47-392817f6fdec");

    // With UUID keys the built chunks satisfy the reader's own version-5 rules.
    w.floor_lines.clear();
    // The chunks are built again because the earlier ones still list the removed floor lines,
    // whose keys are not UUIDs.
    w.spatial_chunks = build_spatial_chunks(*w.id, SpatialEntities::of(w)).value();
    auto checked = validate_world_version_requirements(manifest);
    EXPECT_TRUE(checked) << (checked ? "" : *checked.error().detail());
}

TEST(SpatialChunks, APosterWithoutItsSegmentFailsTheWholeCall) {
    auto manifest = testing::valid_chunked(5);
    // The poster now names a key that is no segment's, so it has no position to follow. An error
    // is expected rather than chunks that leave the poster out.
    manifest.world.wall_posters[0].segment_key = testing::kRoomId;
    auto chunks = build_spatial_chunks(*manifest.world.id, SpatialEntities::of(manifest.world));
    ASSERT_FALSE(chunks);
    EXPECT_EQ(chunks.error().kind(), ErrorKind::CorruptData);
}

}  // namespace
}  // namespace vantarel::package
