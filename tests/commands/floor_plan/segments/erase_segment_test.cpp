// Erasing one segment with the eraser, called as the interface calls it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/floor_plan/segments/segment_test_fixture.hpp"

namespace vantarel::commands {
namespace {

using testing::SegmentCommandTest;

// Erases single segments by id and revision and follows what has to go with them: ordinary
// posters, a door's lock and standard links. A mounted shortcut, an outer-wall face, an unknown id
// or a stale revision stops the erase. Tests store the segment and whatever is attached to it
// first, then compare table counts and the undo label after the call.
std::string erase_args(const std::string& id, long long revision) {
    return R"({"id":")" + id + R"(","revision":)" + std::to_string(revision) + "}";
}

class EraseSegmentTest : public SegmentCommandTest {};

TEST_F(EraseSegmentTest, TakesTheOrdinaryPostersOnTheWallAsAWhole) {
    segment("left", 2, 2, "horizontal");
    segment("right", 3, 2, "horizontal");
    poster("spanning", {"right", "left"});  // anchored on the neighbour, one face on the erased wall
    poster("neighbour", {"right"}, "positive");
    // The link refers to the wall by entity kind and id, so it would point at nothing if it
    // outlived the segment.
    exec(
        "INSERT INTO world_standard_links (world_id, entity_kind, entity_id, link_kind, target_uri) "
        "VALUES ('room', 'segment', 'left', 'world_uri', 'vantarel://world/attic')");

    EXPECT_EQ(call("remove_plan_segment", erase_args("left", 1)).json, "null");
    EXPECT_EQ(rows("SELECT id FROM plan_segments WHERE room_id = 'room'"), std::vector<std::string>{"right"});
    EXPECT_EQ(rows("SELECT id FROM wall_posters"), std::vector<std::string>{"neighbour"});
    EXPECT_EQ(count("wall_poster_faces", "poster_id = 'spanning'"), "0");
    EXPECT_EQ(count("poster_assets", "poster_id = 'spanning'"), "0");
    EXPECT_EQ(count("world_standard_links", "entity_id = 'left'"), "0");
    // The erase also has to leave a tombstone for the segment in the outbox, beyond deleting its
    // row.
    EXPECT_EQ(count("portable_workspace_outbox", "entity_kind = 'segment' AND entity_id = 'left' AND tombstone = 1"),
              "1");
    EXPECT_EQ(undo_label(), "Erase floor-plan segment");
    // A second erase finds nothing.
    EXPECT_EQ(refusal("remove_plan_segment", erase_args("left", 1)), testing::kElementNotFound);
}

TEST_F(EraseSegmentTest, AMountedShortcutKeepsTheWallAndEverythingOnIt) {
    segment("wall", 2, 2, "vertical");
    poster("art", {"wall"});
    shortcut("mounted", "wall");
    remember_earlier_change();
    // A successful erase would take the ordinary poster down with the wall. Its row and its face
    // must both survive, so the shortcut has to be checked before any poster is removed.
    EXPECT_EQ(refusal("remove_plan_segment", erase_args("wall", 1)), testing::kWallHasShortcut);
    EXPECT_EQ(count("plan_segments", "id = 'wall'"), "1");
    EXPECT_EQ(count("wall_posters", "id = 'art'"), "1");
    EXPECT_EQ(count("wall_poster_faces", "poster_id = 'art'"), "1");
    EXPECT_EQ(count("source_wall_posters", "id = 'mounted'"), "1");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

TEST_F(EraseSegmentTest, ALockedDoorGoesWithItsLockAndUndoBringsBothBack) {
    segment("beside", 3, 5, "horizontal");
    segment("door", 4, 5, "horizontal", "door", 2);
    segment("other-side", 6, 5, "horizontal");
    lock("door");
    // The wall covers x 3 to 4 and ends where the door begins. Erasing it must not move or shorten
    // the door, which stays at 4,5 with span 2.
    ASSERT_EQ(call("remove_plan_segment", erase_args("beside", 1)).json, "null");
    EXPECT_EQ(one("SELECT grid_x || ',' || grid_z || ',' || span FROM plan_segments WHERE id = 'door'"), "4,5,2");

    ASSERT_EQ(call("remove_plan_segment", erase_args("door", 1)).json, "null");
    EXPECT_EQ(count("door_locks"), "0");
    // Undo reaches back over the last erase only: the door and its lock return, while the wall
    // erased before it stays gone.
    undo_last_change();
    EXPECT_EQ(count("plan_segments", "id = 'door'"), "1");
    EXPECT_EQ(count("door_locks", "segment_id = 'door'"), "1");
    EXPECT_EQ(count("plan_segments", "id = 'beside'"), "0");
}

TEST_F(EraseSegmentTest, RefusesOuterWallFacesUnknownIdsAndStaleRevisions) {
    boundary("south", 2, 2, 21, "horizontal");
    segment("wall", 2, 2, "vertical");
    poster("art", {"wall"});
    remember_earlier_change();
    // An outer-wall face is refused whatever revision is named.
    EXPECT_EQ(refusal("remove_plan_segment", erase_args("room:boundary:south:2", 1)), testing::kOuterWallUnchangeable);
    EXPECT_EQ(refusal("remove_plan_segment", erase_args("room:boundary:south:2", 9)), testing::kOuterWallUnchangeable);
    EXPECT_EQ(refusal("remove_plan_segment", erase_args("nothing", 1)), testing::kElementNotFound);
    // The wall is stored at revision 1, so naming 2 is a conflict even though the id exists.
    EXPECT_EQ(refusal("remove_plan_segment", erase_args("wall", 2)), testing::kRevisionConflict);
    // The outer face and the drawn wall, neither of them erased.
    EXPECT_EQ(count("plan_segments", "room_id = 'room'"), "2");
    EXPECT_EQ(count("wall_posters", "id = 'art'"), "1");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

}  // namespace
}  // namespace vantarel::commands
