// Moving doors and windows along the floor plan, called as the interface calls it.

#include <gtest/gtest.h>

#include <string>

#include "commands/floor_plan/segments/segment_test_fixture.hpp"

namespace vantarel::commands {
namespace {

using testing::SegmentCommandTest;

// The id goes into the JSON unescaped, so pass ids without quotes or backslashes.
std::string move_args(const std::string& id, int x, int z, long long revision) {
    return R"({"id":")" + id + R"(","gridX":)" + std::to_string(x) + R"(,"gridZ":)" + std::to_string(z) +
           R"(,"revision":)" + std::to_string(revision) + "}";
}

class MoveSegmentTest : public SegmentCommandTest {
protected:
    // A labelled portal door with coloured faces, lying horizontally at (4, 6).
    void door() {
        // The extra columns and values must match in number and order. Revision is stored as 3,
        // not left to the default, so a reply of 4 shows that the move counted up from the stored
        // value.
        segment("door", 4, 6, "horizontal", "door", 2, "room",
                ", label, color, negative_color, positive_color, portal_target_room_id, internet_target_url, revision",
                ", 'Study', '#112233', '#445566', '#778899', 'small', 'https://example.org/index.vantarel', 3");
    }
    // Packs position and revision into one string, such as "5,6 r4", so that one comparison
    // catches a change in either.
    std::string place(const std::string& id) {
        return one("SELECT grid_x || ',' || grid_z || ' r' || revision FROM plan_segments WHERE id = '" + id + "'");
    }
};

TEST_F(MoveSegmentTest, ADoorMovesWithEverythingItCarries) {
    door();
    // The lock and the link below name the door by its id; counting them after the move shows that
    // neither was dropped on the way.
    lock("door");
    exec(
        "INSERT INTO world_standard_links (world_id, entity_kind, entity_id, link_kind, target_uri) "
        "VALUES ('room', 'segment', 'door', 'world_uri', 'vantarel://world/attic')");
    // Onto its own second edge: its current edges do not block it.
    auto reply = call("move_plan_segment", move_args("door", 5, 6, 3));
    ASSERT_TRUE(reply.resolved) << reply.json;
    EXPECT_EQ(reply.json,
              R"({"id":"door","roomId":"room","gridX":5,"gridZ":6,"orientation":"horizontal","kind":"door","span":2,)"
              R"("color":"#112233","negativeColor":"#445566","positiveColor":"#778899","label":"Study",)"
              R"("portalTargetRoomId":"small","internetTargetUrl":"https://example.org/index.vantarel","revision":4})");
    EXPECT_EQ(place("door"), "5,6 r4");
    EXPECT_EQ(count("door_locks", "segment_id = 'door'"), "1");
    EXPECT_EQ(count("world_standard_links", "entity_id = 'door'"), "1");
    EXPECT_EQ(count("portable_workspace_outbox", "entity_kind = 'segment' AND entity_id = 'door' AND tombstone = 0"),
              "1");
    EXPECT_EQ(undo_label(), "Move floor-plan segment");

    // Undo brings back the recorded row with its old revision, so r3 is expected here, not a
    // further step to r5.
    undo_last_change();
    EXPECT_EQ(place("door"), "4,6 r3");
}

struct MoveCase {
    int x;
    int z;
    const char* error;  // null: moved
};

TEST_F(MoveSegmentTest, TheNewPlaceMustFitLikeADrawnWall) {
    door();
    segment("wall", 3, 6, "horizontal");
    segment("crossing", 4, 4, "vertical");
    segment("beside", 3, 4, "horizontal");
    box("wide", 12, 0, 12, "wide", 1);  // turned: cells 12 to 13 along z
    container("cabinet", "cabinet", 2, 15);
    boundary("north", 7, 7, 0, "horizontal");  // a face that happens to lie on an edge of the plan

    // With span 2 the door covers the edges at x and x + 1, so (3, 6) asks for 3 and 4 and meets
    // the wall at 3, and (6, 0) asks for 6 and 7. The rows share one door and run in order: the
    // last one starts from (2, 15), where the row before left it.
    const MoveCase cases[] = {
        {3, 6, testing::kOccupied},          // onto the wall beside it
        {19, 2, testing::kInvalidPosition},  // would reach x = 21
        {-1, 2, testing::kInvalidPosition},
        {11, 13, testing::kIntersectsBox},  // through the middle of the box
        {3, 4, testing::kOccupied},         // the vertical wall at (4, 4) is no obstacle, the horizontal one is
        {12, 14, nullptr},                  // along the box's south side
        {2, 15, nullptr},                   // along the cabinet's north side
        {6, 0, testing::kOccupied},         // the outer-wall face holds (7, 0)
    };
    long long revision = 3;
    for (const MoveCase& c : cases) {
        // A move that succeeds replaces the undo entry, so it is planted anew in each round;
        // otherwise the last case, which follows two successes, would find the label of a move.
        remember_earlier_change();
        const std::string before = place("door");
        auto reply = call("move_plan_segment", move_args("door", c.x, c.z, revision));
        if (!c.error) {
            EXPECT_TRUE(reply.resolved) << c.x << "," << c.z << " " << reply.json;
            // A refused move leaves the revision alone. It becomes 4 after (12, 14) and 5 after
            // (2, 15), and the last case must send 5.
            ++revision;
            continue;
        }
        EXPECT_FALSE(reply.resolved) << c.x << "," << c.z;
        EXPECT_EQ(reply.json, c.error) << c.x << "," << c.z;
        EXPECT_EQ(place("door"), before);
        EXPECT_EQ(undo_label(), testing::kEarlierChange);
    }
}

TEST_F(MoveSegmentTest, OrientationsNeverCollideAndTheCabinetBlocks) {
    segment("window", 1, 1, "horizontal", "wall", 1, "room", ", is_window", ", 1");
    segment("vertical", 4, 4, "vertical");
    container("cabinet", "cabinet", 10, 10);  // x 10..14, z 10..11
    auto reply = call("move_plan_segment", move_args("window", 4, 4, 1));
    ASSERT_TRUE(reply.resolved) << reply.json;
    EXPECT_NE(reply.json.find(R"("kind":"window")"), std::string::npos) << reply.json;
    EXPECT_EQ(place("window"), "4,4 r2");

    // x = 12 lies strictly between the cabinet's 10 and 14, so the upright window would cut
    // through it instead of running along a side.
    segment("upright-window", 1, 1, "vertical", "wall", 1, "room", ", is_window", ", 1");
    EXPECT_EQ(refusal("move_plan_segment", move_args("upright-window", 12, 10, 1)), testing::kCrossesContainer);
}

TEST_F(MoveSegmentTest, InATenWideWorldTheEdgeIsTheLimit) {
    segment("door", 1, 2, "horizontal", "door", 2, "small");
    // 9 + 2 = 11 passes the width of 10, while 8 + 2 = 10 just fits. The refusal leaves the
    // revision alone, so the second call sends 1 again.
    EXPECT_EQ(refusal("move_plan_segment", move_args("door", 9, 2, 1)), testing::kInvalidPosition);
    EXPECT_TRUE(call("move_plan_segment", move_args("door", 8, 2, 1)).resolved);
}

TEST_F(MoveSegmentTest, RefusesWallsUnknownIdsAndStaleRevisions) {
    door();
    segment("wall", 8, 8, "vertical");
    boundary("west", 3, -1, 3, "vertical");
    remember_earlier_change();
    EXPECT_EQ(refusal("move_plan_segment", move_args("wall", 9, 9, 1)), testing::kInvalidPlanMove);
    // A stale revision is told first, even for a wall.
    EXPECT_EQ(refusal("move_plan_segment", move_args("wall", 9, 9, 7)), testing::kRevisionConflict);
    // This is the id that boundary() builds from room, side and index; an outer face gets the same
    // answer as an inner wall.
    EXPECT_EQ(refusal("move_plan_segment", move_args("room:boundary:west:3", 9, 9, 1)), testing::kInvalidPlanMove);
    EXPECT_EQ(refusal("move_plan_segment", move_args("door", 9, 9, 2)), testing::kRevisionConflict);
    EXPECT_EQ(refusal("move_plan_segment", move_args("nothing", 9, 9, 1)), testing::kElementNotFound);
    EXPECT_EQ(place("door"), "4,6 r3");
    EXPECT_EQ(place("wall"), "8,8 r1");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

TEST_F(MoveSegmentTest, MovingToTheSamePlaceStillCountsAsAChange) {
    door();
    remember_earlier_change();
    // The door's own edges do not count as occupied, and an unchanged position is not skipped: the
    // revision goes from 3 to 4 and the undo entry planted above gives way.
    auto reply = call("move_plan_segment", move_args("door", 4, 6, 3));
    ASSERT_TRUE(reply.resolved) << reply.json;
    EXPECT_EQ(place("door"), "4,6 r4");
    EXPECT_EQ(undo_label(), "Move floor-plan segment");
}

}  // namespace
}  // namespace vantarel::commands
