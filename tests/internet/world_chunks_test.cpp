// The chunks an internet session loads first, and the merge of a package document with chunk documents.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "internet/world_chunks.hpp"

namespace vantarel::internet {
namespace {

using namespace records::world;

SpatialChunkBlueprint chunk(std::string id, std::int32_t x, std::int32_t z, std::int32_t size = 16) {
    SpatialChunkBlueprint c;
    c.id = std::move(id);
    c.min_grid_x = x;
    c.min_grid_z = z;
    c.max_grid_x = x + size;
    c.max_grid_z = z + size;
    return c;
}
std::vector<std::string> ids(const std::vector<SpatialChunkBlueprint>& chunks) {
    std::vector<std::string> out;
    for (const auto& c : chunks) out.push_back(c.id);
    return out;
}

TEST(InitialChunks, TheEntryChunkAndItsNeighboursWithinThirtyTwoCells) {
    std::vector<SpatialChunkBlueprint> row;
    for (int i = 0; i < 12; ++i) row.push_back(chunk("c" + std::to_string(i), i * 16, 0));
    // A 192 x 16 grid: an entry pose at x = -90 stands in cell 6, in the first chunk.
    EXPECT_EQ(ids(select_initial_chunks(row, -90, 0, 192, 16)), (std::vector<std::string>{"c0", "c1", "c2"}));
    // Cell 100 lies in c6 (96..112): chunks starting at 64 up to 128.
    EXPECT_EQ(ids(select_initial_chunks(row, 4, 0, 192, 16)), (std::vector<std::string>{"c4", "c5", "c6", "c7", "c8"}));
    // Clamped to the last cell; a pose that is no number stands at the grid's middle.
    EXPECT_EQ(ids(select_initial_chunks(row, 1e9, 0, 192, 16)), (std::vector<std::string>{"c9", "c10", "c11"}));
    EXPECT_EQ(ids(select_initial_chunks(row, std::nan(""), 0, 192, 16)),
              ids(select_initial_chunks(row, 0, 0, 192, 16)));
    EXPECT_TRUE(select_initial_chunks(row, 0, 0, 0, 16).empty());

    // Twenty small chunks all within reach: the first nine in list order, the entry chunk not among them.
    std::vector<SpatialChunkBlueprint> many;
    for (int i = 0; i < 20; ++i) many.push_back(chunk("m" + std::to_string(i), 20 - i, 0, 1));
    const auto selected = select_initial_chunks(many, -3.5, 0, 8, 8);  // cell (0, 4): no chunk holds it
    EXPECT_TRUE(selected.empty());
    many.back().max_grid_z = 8;  // m19 spans x 1 and z 0..8; the entry cell (1, 4) lies in it
    EXPECT_EQ(ids(select_initial_chunks(many, -3, 0, 8, 8)),
              (std::vector<std::string>{"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8"}));
}

struct MergeFixture {
    WorldPackageManifest manifest;
    SpatialChunkBlueprint a = chunk("a", 0, 0);
    SpatialChunkBlueprint b = chunk("b", 16, 0);
    SpatialChunkBlueprint c = chunk("c", 0, 16);
    ChunkDocuments documents;

    MergeFixture() {
        manifest.format_version = 5;
        manifest.world.id = "w";
        manifest.world.room_id = "r";
        manifest.world.grid_width = 32;
        manifest.world.grid_depth = 16;
        for (const char* key : {"o1", "o2", "o3"}) {
            SourceObjectBlueprint o;
            o.key = key;
            manifest.world.objects.push_back(o);
        }
        a.object_keys = {"o1", "o2"};
        b.object_keys = {"o4"};
        c.object_keys = {"o2"};
        b.uri = "chunks/b.json";
        b.anchors = {{ChunkEntityKind::Object, "o4", 20, 3}};
        WorldChunkDocument d;
        d.format = std::string(kChunkDocumentFormat);
        d.format_version = 5;
        d.world_id = "w";
        d.room_id = "r";
        d.chunk_id = "b";
        d.objects.resize(1);
        d.objects[0].key = "o4";
        d.objects[0].grid_x = 20;
        d.objects[0].grid_z = 3;
        documents["b"] = d;
    }
};

std::vector<std::string> object_keys(const WorldPackageManifest& m) {
    std::vector<std::string> out;
    for (const auto& o : m.world.objects) out.push_back(o.key);
    return out;
}

TEST(WorldChunkMerge, NamedEntriesOfTheDocumentFirstThenEachChunkDocument) {
    MergeFixture f;
    const WorldPackageManifest before = f.manifest;
    const auto merged = merge_world_chunks(f.manifest, {f.b, f.a, f.c}, f.documents);
    ASSERT_TRUE(merged);
    // o2 named twice stays once; o3 named by no chunk goes; o4 comes from b's document.
    EXPECT_EQ(object_keys(*merged), (std::vector<std::string>{"o1", "o2", "o4"}));
    EXPECT_EQ(f.manifest, before);
    EXPECT_EQ(merge_world_chunks(f.manifest, {f.b, f.a, f.c}, f.documents).value(), *merged);

    const auto only_a = merge_world_chunks(f.manifest, {f.a}, f.documents);  // b's document is ignored
    ASSERT_TRUE(only_a);
    EXPECT_EQ(object_keys(*only_a), (std::vector<std::string>{"o1", "o2"}));
    EXPECT_TRUE(merge_world_chunks(f.manifest, {}, f.documents)->world.objects.empty());
}

TEST(WorldChunkMerge, AMissingOrDisagreeingDocumentIsRefused) {
    MergeFixture f;
    const auto missing = merge_world_chunks(f.manifest, {f.b}, {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), ErrorKind::InvalidInternetWorldContent);
    f.documents["b"].room_id = "other";
    const auto wrong = merge_world_chunks(f.manifest, {f.a, f.b}, f.documents);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().kind(), ErrorKind::InvalidInternetWorldContent);
}

}  // namespace
}  // namespace vantarel::internet
