// Chunk document validation: a small chunk with one entity of every kind, and the ways a document can
// differ from what its package document announces.

#include <gtest/gtest.h>

#include <functional>

#include "internet/chunk_documents.hpp"

namespace vantarel::internet {
namespace {

using namespace records::world;

// Builds a manifest, a chunk announcement and a chunk document that agree with each other, then
// has the tests alter one side and validate again. The announcement lists keys by kind and gives
// an anchor cell for each entity, while the document carries the records themselves. Since the
// starting state is valid, a refusal can be put down to the alteration made. Each test, and each
// case of the table, builds its own fixture, so no change carries over.
struct Fixture {
    WorldPackageManifest manifest;
    SpatialChunkBlueprint chunk;
    WorldChunkDocument document;

    Fixture() {
        manifest.format_version = 5;
        manifest.world.id = "world-1";
        manifest.world.room_id = "room-1";
        manifest.world.grid_width = 30;
        manifest.world.grid_depth = 20;
        chunk.id = "c0";
        chunk.object_keys = {"o1"};
        chunk.segment_keys = {"s1"};
        chunk.floor_line_keys = {"f1"};
        chunk.light_keys = {"l1"};
        chunk.storage_container_keys = {"k1"};
        chunk.wall_poster_keys = {"p1"};
        // Tests rely on this order: index 0 is the object, index 3 the light and the last one the
        // poster. The poster's anchor is (4, 5), the cell of segment s1 on which it hangs.
        chunk.anchors = {{ChunkEntityKind::Object, "o1", 2, 3},           {ChunkEntityKind::Segment, "s1", 4, 5},
                         {ChunkEntityKind::FloorLine, "f1", 6, 7},        {ChunkEntityKind::Light, "l1", 29, 0},
                         {ChunkEntityKind::StorageContainer, "k1", 8, 9}, {ChunkEntityKind::WallPoster, "p1", 4, 5}};
        document.format = std::string(kChunkDocumentFormat);
        document.format_version = 5;
        document.world_id = "world-1";
        document.room_id = "room-1";
        document.chunk_id = "c0";
        document.objects.resize(1);
        document.objects[0].key = "o1";
        document.objects[0].grid_x = 2;
        document.objects[0].grid_z = 3;
        document.segments.resize(1);
        document.segments[0].key = "s1";
        document.segments[0].grid_x = 4;
        document.segments[0].grid_z = 5;
        document.floor_lines.resize(1);
        document.floor_lines[0].key = "f1";
        document.floor_lines[0].start_grid_x = 6;
        document.floor_lines[0].start_grid_z = 7;
        document.lights.resize(1);
        document.lights[0].key = "l1";
        document.lights[0].grid_x = 35;  // clamped into the 30 x 20 grid: (29, 0)
        document.lights[0].grid_z = -2;
        document.storage_containers.resize(1);
        document.storage_containers[0].key = "k1";
        document.storage_containers[0].grid_x = 8;
        document.storage_containers[0].grid_z = 9;
        document.wall_posters.resize(1);
        document.wall_posters[0].key = "p1";
        // A poster is given no cell here, just its segment's key; its anchor cell follows from
        // that segment.
        document.wall_posters[0].segment_key = "s1";
    }
    // Drops the error and keeps the verdict; the table test calls the validator itself because it
    // also needs the error kind.
    bool valid() const { return validate_world_chunk_document(manifest, chunk, document).has_value(); }
};

TEST(ChunkDocuments, TheAnnouncedChunkPassesWhateverTheOrderOfItsLists) {
    Fixture f;
    EXPECT_TRUE(f.valid());
    std::reverse(f.chunk.anchors.begin(), f.chunk.anchors.end());
    // The copy keeps cell (2, 3), so after the new key is set two objects share one cell, and the
    // anchor added for o2 names that same cell.
    f.document.objects.push_back(f.document.objects[0]);
    f.document.objects[1].key = "o2";
    // Listed in the opposite order to the document's o1, o2, which shows that keys are matched
    // regardless of position.
    f.chunk.object_keys = {"o2", "o1"};
    f.chunk.anchors.push_back({ChunkEntityKind::Object, "o2", 2, 3});
    EXPECT_TRUE(f.valid());
}

TEST(ChunkDocuments, EveryDifferenceFromTheAnnouncementRefusesTheDocument) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> change;
    };
    const std::vector<Case> cases = {
        {"another format", [](Fixture& f) { f.document.format = "vantarel.world-package"; }},
        {"the format in capitals", [](Fixture& f) { f.document.format = "Vantarel.World-Chunk"; }},
        {"another version", [](Fixture& f) { f.document.format_version = 4; }},
        {"no world id",
         [](Fixture& f) {
             // Both sides are emptied together, so a plain comparison of a missing id with an
             // empty one could find them equal; the document must still be refused.
             f.manifest.world.id.reset();
             f.document.world_id.clear();
         }},
        {"no room id",
         [](Fixture& f) {
             f.manifest.world.room_id.reset();
             f.document.room_id.clear();
         }},
        {"another world", [](Fixture& f) { f.document.world_id = "world-2"; }},
        {"another room", [](Fixture& f) { f.document.room_id = "room-2"; }},
        {"another chunk", [](Fixture& f) { f.document.chunk_id = "c1"; }},
        {"a key in the wrong list",
         [](Fixture& f) {
             // The two keys swap lists, so the keys taken together are unchanged and a check that
             // ignored the kind would miss it.
             f.chunk.object_keys = {"s1"};
             f.chunk.segment_keys = {"o1"};
         }},
        {"a listed key twice",
         [](Fixture& f) {
             // The document still holds one light, so comparing the keys as plain sets would hide
             // the repeat.
             f.chunk.light_keys = {"l1", "l1"};
         }},
        {"a record twice", [](Fixture& f) { f.document.lights.push_back(f.document.lights[0]); }},
        {"an anchor listed twice", [](Fixture& f) { f.chunk.anchors.push_back(f.chunk.anchors[0]); }},
        {"the light at its unclamped cell",
         [](Fixture& f) {
             // These are the light record's raw coordinates. The anchor has to hold the clamped
             // cell (29, 0), so repeating the raw values is a mismatch.
             f.chunk.anchors[3] = {ChunkEntityKind::Light, "l1", 35, -2};
         }},
        {"an anchor of another kind", [](Fixture& f) { f.chunk.anchors[0].kind = ChunkEntityKind::StorageContainer; }},
        {"a poster of another chunk's segment still anchored",
         [](Fixture& f) { f.document.wall_posters[0].segment_key = "s9"; }},
        {"no grid", [](Fixture& f) { f.manifest.world.grid_width = 0; }},
    };
    for (const Case& c : cases) {
        // A new fixture for each case keeps an earlier change from causing a later refusal.
        Fixture f;
        c.change(f);
        const auto checked = validate_world_chunk_document(f.manifest, f.chunk, f.document);
        // Stops the test if the document was accepted, since there would be no error to read on
        // the next line; the case name tells which row failed.
        ASSERT_FALSE(checked) << c.name;
        EXPECT_EQ(checked.error().kind(), ErrorKind::InvalidInternetWorldContent) << c.name;
    }
}

TEST(ChunkDocuments, APosterOfAnotherChunksSegmentPassesWhenNoAnchorIsListedForIt) {
    Fixture f;
    f.document.wall_posters[0].segment_key = "s9";
    // Removes the poster's anchor, which is last in the list. The poster's key and record both
    // stay, so a poster whose segment lies outside this document is still announced, just without
    // a cell. The table above covers the same poster with its anchor left in place, which is
    // refused.
    f.chunk.anchors.pop_back();
    EXPECT_TRUE(f.valid());
}

TEST(ChunkDocuments, AnEmptyChunkAcceptsExactlyAnEmptyDocument) {
    Fixture f;
    // Clears the key lists and anchors in one step, but the id goes with them and has to be set
    // again to match the documents.
    f.chunk = SpatialChunkBlueprint{};
    f.chunk.id = "c0";
    WorldChunkDocument empty;
    empty.format = f.document.format;
    empty.format_version = 5;
    empty.world_id = "world-1";
    empty.room_id = "room-1";
    empty.chunk_id = "c0";
    EXPECT_TRUE(validate_world_chunk_document(f.manifest, f.chunk, empty));
    // The full document has the right ids and version, so what differs is its records, none of
    // which the emptied chunk announces.
    EXPECT_FALSE(validate_world_chunk_document(f.manifest, f.chunk, f.document));
}

}  // namespace
}  // namespace vantarel::internet
