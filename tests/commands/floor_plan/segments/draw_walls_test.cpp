// Drawing wall sections with the wall tool, called as the interface calls it.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "commands/floor_plan/segments/segment_test_fixture.hpp"
#include "util/uuid.hpp"

namespace vantarel::commands {
namespace {

using testing::SegmentCommandTest;

// Sends batches of wall sections to the drawing command and checks the answer, the stored rows and
// the undo label. Small builders compose the arguments, one for the batch and one for each
// orientation. Tests first place boxes, containers, doors or outer faces where a section could
// collide with them. A batch is stored as a whole or not at all, so after a refusal the segment
// count and the undo label must be what they were before the call.
std::string draw_args(const std::string& room, const std::string& sections) {
    return R"({"roomId":")" + room + R"(","segments":[)" + sections + "]}";
}
std::string h(int x, int z) {
    return R"({"gridX":)" + std::to_string(x) + R"(,"gridZ":)" + std::to_string(z) + R"(,"orientation":"horizontal"})";
}
// The section runs along z from z to z + 1 on the grid line x.
std::string v(int x, int z) {
    return R"({"gridX":)" + std::to_string(x) + R"(,"gridZ":)" + std::to_string(z) + R"(,"orientation":"vertical"})";
}

class DrawWallsTest : public SegmentCommandTest {};

TEST_F(DrawWallsTest, StoresTheBatchAsPlainWallsAndAnswersThemInOrder) {
    auto reply = call("add_wall_segments", draw_args("room", h(2, 3) + "," + v(2, 3)));
    ASSERT_TRUE(reply.resolved) << reply.json;

    // The command makes up the ids, so they are read back from the table. Sorting by orientation
    // puts "horizontal" before "vertical", which fixes which id belongs to which section.
    const auto ids = rows("SELECT id FROM plan_segments WHERE room_id = 'room' ORDER BY orientation");
    ASSERT_EQ(ids.size(), 2u);
    const std::string& horizontal = ids[0];
    const std::string& vertical = ids[1];
    for (const std::string& id : ids) EXPECT_TRUE(util::Uuid::parse_canonical(id)) << id;
    // The request names no colours. All three take a default that depends on the orientation,
    // #98A497 for horizontal and #A89491 for vertical.
    EXPECT_EQ(
        reply.json,
        R"([{"id":")" + horizontal +
            R"(","roomId":"room","gridX":2,"gridZ":3,"orientation":"horizontal","kind":"wall","span":1,)"
            R"("color":"#98A497","negativeColor":"#98A497","positiveColor":"#98A497","label":null,"revision":1},)"
            R"({"id":")" +
            vertical +
            R"(","roomId":"room","gridX":2,"gridZ":3,"orientation":"vertical","kind":"wall","span":1,)"
            R"("color":"#A89491","negativeColor":"#A89491","positiveColor":"#A89491","label":null,"revision":1}])");
    // The text reads as kind "wall", span 1, is_window 0 and revision 1, then one dash each for a
    // label, a boundary side and a portal target that are null.
    EXPECT_EQ(
        rows("SELECT kind || span || is_window || revision || IFNULL(label, '-') || IFNULL(boundary_side, '-') || "
             "IFNULL(portal_target_room_id, '-') FROM plan_segments WHERE room_id = 'room'"),
        (std::vector<std::string>{"wall101---", "wall101---"}));
    // One distinct created_at and one distinct updated_at give "11": the whole batch shares its
    // time stamps.
    EXPECT_EQ(one("SELECT COUNT(DISTINCT created_at) || COUNT(DISTINCT updated_at) FROM plan_segments "
                  "WHERE room_id = 'room'"),
              "11");
    EXPECT_EQ(count("portable_workspace_outbox", "entity_kind = 'segment' AND entity_id IN ('" + horizontal + "', '" +
                                                     vertical + "') AND tombstone = 0"),
              "2");
    EXPECT_EQ(one("SELECT revision FROM rooms WHERE id = 'room'"), "1");
    EXPECT_EQ(undo_label(), "Draw wall");
}

struct GridCase {
    std::string section;
    bool accepted;
};

TEST_F(DrawWallsTest, SectionsMayLieOnTheBorderButNotLeaveTheGrid) {
    const GridCase cases[] = {
        {h(9, 10), true},  {h(10, 3), false}, {v(10, 9), true}, {v(3, 10), false},
        {h(-1, 2), false}, {v(2, -1), false}, {h(0, 0), true},  {v(0, 0), true},
    };
    for (const GridCase& c : cases) {
        auto reply = call("add_wall_segments", draw_args("small", c.section));
        EXPECT_EQ(reply.resolved, c.accepted) << c.section << " " << reply.json;
        if (!c.accepted) {
            EXPECT_EQ(reply.json, testing::kInvalidPosition) << c.section;
        }
    }
    EXPECT_EQ(count("plan_segments", "room_id = 'small'"), "4");
}

struct RefusalCase {
    std::string sections;
    const char* error;  // null: accepted
};

TEST_F(DrawWallsTest, RefusesSectionsThroughBoxesContainersAndHeldEdges) {
    box("normal", 3, 0, 3, "normal");
    box("wide", 6, 0, 3, "wide");   // cells 6 and 7 along x
    box("deep", 10, 0, 3, "deep");  // cells 3 and 4 along z
    box("under", 14, 0, 3, "normal");
    box("stacked", 14, 1, 3, "wide");           // on the box below, cells 14 and 15
    container("cabinet", "cabinet", 2, 10);     // x 2..6, z 10..11
    container("turned", "cabinet", 10, 10, 1);  // x 10..11, z 10..14
    container("organiser", "box", 14, 12, 3);   // 4 by 4 whatever the turns
    segment("door", 4, 16, "horizontal", "door", 2);

    const RefusalCase cases[] = {
        {v(3, 3), nullptr},                   // along the normal box's west side
        {v(4, 3), nullptr},                   // along its east side
        {v(7, 3), testing::kIntersectsBox},   // between the wide box's two cells
        {h(10, 4), testing::kIntersectsBox},  // through the middle of the deep box
        {v(15, 3), testing::kIntersectsBox},  // a stacked box counts like one on the floor
        {v(3, 10), testing::kCrossesContainer},
        {v(5, 10), testing::kCrossesContainer},
        {v(2, 10), nullptr},
        {v(6, 10), nullptr},
        {h(10, 12), testing::kCrossesContainer},  // the turned cabinet runs along z
        {v(11, 10), nullptr},                     // and is one cell wide
        {v(16, 13), testing::kCrossesContainer},
        {h(5, 16), testing::kOccupied},  // the door's second edge
        {h(4, 16), testing::kOccupied},  // its first edge
        {h(6, 16), nullptr},
        {v(5, 16), nullptr},                            // another orientation never collides
        {h(1, 1) + "," + h(1, 1), testing::kOccupied},  // the same section twice in one batch
    };
    for (const RefusalCase& c : cases) {
        // Set again in each round, because an accepted wall puts its own undo entry in place of
        // this one.
        remember_earlier_change();
        const std::string before = count("plan_segments");
        auto reply = call("add_wall_segments", draw_args("room", c.sections));
        if (!c.error) {
            EXPECT_TRUE(reply.resolved) << c.sections << " " << reply.json;
            continue;
        }
        EXPECT_FALSE(reply.resolved) << c.sections;
        EXPECT_EQ(reply.json, c.error) << c.sections;
        EXPECT_EQ(count("plan_segments"), before) << c.sections;
        EXPECT_EQ(undo_label(), testing::kEarlierChange) << c.sections;
    }
}

TEST_F(DrawWallsTest, OneRefusedSectionKeepsTheWholeBatchOut) {
    box("normal", 5, 0, 5, "wide");
    remember_earlier_change();
    // The wide box fills cells 5 and 6 along x, so v(6, 5) runs between them and fails as the
    // third section. Storing section by section would already have left the two walls before it in
    // the table.
    EXPECT_EQ(refusal("add_wall_segments",
                      draw_args("room", h(1, 1) + "," + h(2, 1) + "," + v(6, 5) + "," + h(3, 1) + "," + h(40, 1))),
              testing::kIntersectsBox);
    EXPECT_EQ(count("plan_segments", "room_id = 'room'"), "0");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

TEST_F(DrawWallsTest, OuterWallFacesNeverHoldADrawnEdgeButKeepTheirKey) {
    // A face stored on an edge line inside the grid, two edges long: only its own key blocks a wall.
    boundary("north", 4, 4, 0, "horizontal", 2);
    EXPECT_TRUE(call("add_wall_segments", draw_args("room", h(5, 0))).resolved);
    EXPECT_EQ(refusal("add_wall_segments", draw_args("room", h(4, 0))), testing::kOccupied);
    EXPECT_EQ(count("plan_segments", "room_id = 'room' AND boundary_side IS NULL"), "1");
}

TEST_F(DrawWallsTest, AnEmptyBatchWritesNothingAndKeepsTheUndoEntry) {
    remember_earlier_change();
    EXPECT_EQ(call("add_wall_segments", draw_args("room", "")).json, "[]");
    // An empty batch is answered before the world is looked up, so even an unknown world gives an
    // empty list. With one section in the batch the same world is not found.
    EXPECT_EQ(call("add_wall_segments", draw_args("no-such-world", "")).json, "[]");
    EXPECT_EQ(count("plan_segments", "room_id = 'room'"), "0");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

TEST_F(DrawWallsTest, AWorldThatIsGoneIsNotFound) {
    remember_earlier_change();
    EXPECT_EQ(refusal("add_wall_segments", draw_args("no-such-world", h(1, 1))), testing::kNotFound);
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

TEST_F(DrawWallsTest, IllFormedSectionsAreRejectedBeforeTheBody) {
    remember_earlier_change();
    // In turn: no list, an object in place of the list, a section without orientation, a
    // fractional position and an unknown orientation.
    for (const std::string& arguments :
         {std::string(R"({"roomId":"room"})"), std::string(R"({"roomId":"room","segments":{}})"),
          std::string(R"({"roomId":"room","segments":[{"gridX":1,"gridZ":1}]})"),
          std::string(R"({"roomId":"room","segments":[{"gridX":1.5,"gridZ":1,"orientation":"vertical"}]})"),
          std::string(R"({"roomId":"room","segments":[{"gridX":1,"gridZ":1,"orientation":"diagonal"}]})")}) {
        auto reply = call("add_wall_segments", arguments);
        EXPECT_FALSE(reply.resolved) << arguments;
        // Only the command's name is looked for in the error, so the rest of the wording may
        // change.
        EXPECT_NE(reply.json.find("add_wall_segments"), std::string::npos) << reply.json;
    }
    EXPECT_EQ(count("plan_segments", "room_id = 'room'"), "0");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

TEST_F(DrawWallsTest, UndoingRemovesTheWholeBatch) {
    // This wall is older than the batch. Undo has to take away the three new walls and leave it,
    // going from 4 rows to 1.
    segment("kept", 8, 8, "vertical");
    ASSERT_TRUE(call("add_wall_segments", draw_args("room", h(1, 1) + "," + h(2, 1) + "," + v(3, 1))).resolved);
    EXPECT_EQ(count("plan_segments", "room_id = 'room'"), "4");
    undo_last_change();
    EXPECT_EQ(rows("SELECT id FROM plan_segments WHERE room_id = 'room'"), std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace vantarel::commands
