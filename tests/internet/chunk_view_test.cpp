// The view of chosen chunks cut out of an internet session's world.

#include <gtest/gtest.h>

#include "internet/chunk_view.hpp"

namespace vantarel::internet {
namespace {

using namespace records;

// The order of the items is kept, so comparing the result with a list checks sorting and
// duplicates as well as membership.
template <class T>
std::vector<std::string> ids(const std::vector<T>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.id);
    return out;
}

struct ChunkViewFixture {
    InternetWorldSessionDto session;
    world::SpatialChunkBlueprint one, two;

    ChunkViewFixture() {
        session.session_id = "s";
        session.world_id = "w";
        session.return_portal_id = "portal";
        session.warnings = {"Door locks are inactive online because exported packages contain no answers."};
        // The ids are out of order, so a sorted view cannot come from plain copying. No chunk
        // names "portal"; it can enter a view only as the return portal.
        for (const char* id : {"b", "portal", "a", "ab", "z"}) {
            BoxDto box;
            box.id = id;
            session.boxes.push_back(box);
        }
        for (const char* id : {"s2", "s1"}) {
            PlanSegmentDto segment;
            segment.id = id;
            session.floor_plan.segments.push_back(segment);
        }
        WallPosterDto own, mounted, other;
        own.id = "p2";
        mounted.id = "p1";
        // The index relies on the insertion order above. No chunk lists p1, so it reaches the view
        // through box z, which the second chunk names.
        mounted.source_box = session.boxes[4];  // box z
        other.id = "p0";
        // p0 has neither a key in a chunk nor a source box, so it must stay out.
        session.floor_plan.wall_posters = {own, mounted, other};
        // An empty list that is present differs from an absent one, and the view has to keep that
        // difference.
        session.floor_plan.cabinets.emplace();
        // These stay in session order, z before a, unlike the boxes.
        session.sources = {{"z", "root-z", SourceKind::Directory}, {"a", "root-a", SourceKind::File}};
        session.spatial_chunks.resize(2);
        session.loaded_chunk_ids = {"one"};
        one.object_keys = {"b", "a"};
        one.segment_keys = {"s1"};
        one.wall_poster_keys = {"p2"};
        // Both chunks name "a", yet the view may hold that box only once.
        two.object_keys = {"ab", "a", "z"};
    }
};

TEST(ChunkView, KeepsWhatTheChosenChunksNameSortedWhereTheRecordSaysSo) {
    ChunkViewFixture f;
    const InternetWorldSessionDto before = f.session;
    const auto view = build_chunk_view(f.session, {f.one, f.two}, true);
    EXPECT_EQ(ids(view.boxes), (std::vector<std::string>{"a", "ab", "b", "portal", "z"}));
    EXPECT_EQ(ids(view.floor_plan.segments), (std::vector<std::string>{"s1"}));
    EXPECT_EQ(ids(view.floor_plan.wall_posters), (std::vector<std::string>{"p1", "p2"}));
    ASSERT_TRUE(view.floor_plan.cabinets);
    EXPECT_TRUE(view.floor_plan.cabinets->empty());
    EXPECT_EQ(view.sources, f.session.sources);
    EXPECT_EQ(view.spatial_chunks.size(), 2u);
    EXPECT_TRUE(view.loaded_chunk_ids.empty());
    EXPECT_EQ(f.session, before);
    EXPECT_EQ(build_chunk_view(f.session, {f.one, f.two}, true), view);
}

TEST(ChunkView, NoChunksLeaveTheRoomAndTheReturnPortal) {
    ChunkViewFixture f;
    const auto view = build_chunk_view(f.session, {}, true);
    EXPECT_EQ(ids(view.boxes), (std::vector<std::string>{"portal"}));
    EXPECT_TRUE(view.floor_plan.segments.empty());
    EXPECT_TRUE(view.floor_plan.wall_posters.empty());
    // The sources belong to boxes a and z, and neither is in this view.
    EXPECT_TRUE(view.sources.empty());
    EXPECT_EQ(view.warnings, f.session.warnings);
    // Without the flag even the return portal is left out.
    EXPECT_TRUE(build_chunk_view(f.session, {}, false).boxes.empty());
}

}  // namespace
}  // namespace vantarel::internet
