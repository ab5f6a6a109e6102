/*
 * Checks that moving or turning a storage box or cabinet takes the boxes it holds along and leaves
 * its neighbours alone. A test lays out the container and boxes, sends move_cabinet with the new
 * corner, turn and expected revision, then compares the stored positions. An accepted move raises
 * the revisions of the container and its boxes by one, so a second move has to send the raised
 * number. A refused move changes no position or revision, and one undo takes back the container
 * and its boxes together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container_test_support.hpp"

namespace vantarel::testing {
namespace {

std::string move_args(const std::string& id, int x, int z, int rotation, long long revision = 1) {
    return "{\"id\":\"" + id + "\",\"gridX\":" + std::to_string(x) + ",\"gridZ\":" + std::to_string(z) +
           ",\"rotationQuarterTurns\":" + std::to_string(rotation) + ",\"revision\":" + std::to_string(revision) + "}";
}

class MoveCabinetTest : public ContainerTest {
protected:
    // Targets such as 20,7 lie outside the default grid, so the world is enlarged before each test
    // body runs.
    MoveCabinetTest() { resize_plain(30, 30); }
};

TEST_F(MoveCabinetTest, AnEmptyContainerMovesAlone) {
    add_container("org", "box", 2, 2);
    add_box("beside", 6, 0, 2);
    EXPECT_EQ(answer("move_cabinet", move_args("org", 10, 11, 0)),
              R"({"boxes":[],"container":{"id":"org","roomId":"plain","kind":"box","gridX":10,"gridZ":11,)"
              R"("rotationQuarterTurns":0,"revision":2}})");
    EXPECT_EQ(container_at("org"), "10,11 r0 v2");
    EXPECT_EQ(box_at("beside"), "6,0,2 r0 v1");
    EXPECT_EQ(undo_label(), "Move storage container");
}

TEST_F(MoveCabinetTest, AStorageBoxTurnsItsBoxesWithIt) {
    add_container("org", "box", 10, 10);
    // Within the 4 by 4 area a quarter turn takes cell x,z to 3 - z,x. Counted from the corner,
    // "w" covers 2,1 and 3,1; these become 2,2 and 2,3, so it lands on 12,12. The next turn gives
    // 1,2 and 0,2, hence 10,12.
    add_box("w", 12, 0, 11, "wide");
    EXPECT_EQ(answer("move_cabinet", move_args("org", 10, 10, 1)),
              R"({"boxes":[{"id":"w","roomId":"plain","name":"Source w","color":"#E6B84A","size":"wide","gridX":12,)"
              R"("gridY":0,"gridZ":12,"rotationQuarterTurns":1,"revision":2,"status":"available",)"
              R"("sourceKind":"directory","managed":false}],"container":{"id":"org","roomId":"plain","kind":"box",)"
              R"("gridX":10,"gridZ":10,"rotationQuarterTurns":1,"revision":2}})");
    EXPECT_EQ(box_at("w"), "12,0,12 r1 v2");
    // The turn sent is the final one, not an addition: 1 and then 2 ends at r2. The first move
    // raised the revision to 2.
    answer("move_cabinet", move_args("org", 10, 10, 2, 2));
    EXPECT_EQ(box_at("w"), "10,0,12 r2 v3");
}

TEST_F(MoveCabinetTest, ACabinetCarriesItsShelvesToAnotherPlaceAndTurn) {
    add_container("cab", "cabinet", 5, 5);
    add_box("s0", 5, 0, 5);
    // A quarter turn lays the cabinet's row along z, so 3 columns from the corner become 3 rows: 7
    // + 3 = 10. The level stays 3.
    add_box("s3", 8, 3, 5);
    answer("move_cabinet", move_args("cab", 20, 7, 1));
    EXPECT_EQ(container_at("cab"), "20,7 r1 v2");
    EXPECT_EQ(box_at("s0"), "20,0,7 r1 v2");
    EXPECT_EQ(box_at("s3"), "20,3,10 r1 v2");
}

TEST_F(MoveCabinetTest, AHalfTurnSwapsTheCellsOfAFullRow) {
    add_container("cab", "cabinet", 2, 2);
    const std::vector<std::string> ids = {"a", "b", "c", "d"};
    // Box i goes from column 2 + i to 5 - i. Each target cell is held by another box of the same
    // cabinet, so these must not count as obstacles to one another.
    for (int i = 0; i < 4; ++i) add_box(ids[i], 2 + i, 0, 2);
    answer("move_cabinet", move_args("cab", 2, 2, 2));
    EXPECT_EQ(box_at("a"), "5,0,2 r2 v2");
    EXPECT_EQ(box_at("b"), "4,0,2 r2 v2");
    EXPECT_EQ(box_at("c"), "3,0,2 r2 v2");
    EXPECT_EQ(box_at("d"), "2,0,2 r2 v2");
}

TEST_F(MoveCabinetTest, MovingOntoPartOfItsOwnAreaIsAllowed) {
    add_container("org", "box", 2, 2);
    add_box("in", 3, 0, 3);
    // The old and new areas share columns 3 to 5, and the box stands there too; neither the
    // container nor its content may block the move.
    answer("move_cabinet", move_args("org", 3, 2, 0));
    EXPECT_EQ(container_at("org"), "3,2 r0 v2");
    EXPECT_EQ(box_at("in"), "4,0,3 r0 v2");
}

TEST_F(MoveCabinetTest, TheNewAreaMustBeClear) {
    struct Case {
        const char* name;
        std::string setup;
        int x, z, rotation;
        bool accepted;
    };
    const auto lay = [this](const std::string& what) {
        if (what == "box on the new area, high up") add_box("x", 6, 2, 3);
        if (what == "wall through the new area") add_wall("w", 5, 6, 'v');
        if (what == "wall along the new border") add_wall("w", 6, 4, 'v');
        if (what == "cabinet on the new area") add_container("other", "cabinet", 4, 7);
    };
    // Sent to 2,4, the storage box covers columns 2 to 5 and rows 4 to 7: a wall on x = 5 cuts it,
    // one on x = 6 only touches it, and the cabinet at 4,7 overlaps it in row 7. From x = 27 it
    // would need column 30, one past the last.
    const std::vector<Case> cases = {
        {"a box it does not hold", "box on the new area, high up", 3, 2, 0, false},
        {"a wall through it", "wall through the new area", 2, 4, 0, false},
        {"a wall on its border", "wall along the new border", 2, 4, 0, true},
        {"another container", "cabinet on the new area", 2, 4, 0, false},
        {"past the grid", "", 27, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_world(true);
        add_container("org", "box", 0, 0);
        add_box("in", 1, 0, 1);
        lay(c.setup);
        auto reply = call("move_cabinet", move_args("org", c.x, c.z, c.rotation));
        if (c.accepted) {
            EXPECT_TRUE(reply.resolved) << reply.json;
        } else {
            EXPECT_EQ(reply.json, kInvalidCabinetPlacement);
            EXPECT_EQ(container_at("org"), "0,0 r0 v1");
            EXPECT_EQ(box_at("in"), "1,0,1 r0 v1");
        }
    }
}

TEST_F(MoveCabinetTest, RefusalsChangeNothing) {
    add_container("org", "box", 2, 2);
    add_box("in", 3, 0, 3);
    seed_undo_entry();
    EXPECT_EQ(refusal("move_cabinet", move_args("org", 8, 8, 0, 2)), kRevisionConflict);
    EXPECT_EQ(refusal("move_cabinet", move_args("missing", 8, 8, 0)), kPlanElementNotFound);
    // The rotation is refused before anything is read.
    EXPECT_EQ(refusal("move_cabinet", move_args("missing", 8, 8, 4)), kInvalidCabinetPlacement);
    // -1 and 4 lie just outside the accepted turns 0 to 3; they are refused, not wrapped round to
    // a valid turn.
    EXPECT_EQ(refusal("move_cabinet", move_args("missing", 8, 8, -1)), kInvalidCabinetPlacement);
    EXPECT_EQ(container_at("org"), "2,2 r0 v1");
    EXPECT_EQ(box_at("in"), "3,0,3 r0 v1");
    EXPECT_EQ(undo_label(), "Earlier change");
}

TEST_F(MoveCabinetTest, UndoPutsTheContainerAndItsBoxesBack) {
    add_container("cab", "cabinet", 5, 5);
    add_box("s0", 5, 0, 5);
    add_box("s1", 6, 1, 5);
    answer("move_cabinet", move_args("cab", 12, 12, 3));
    undo();
    EXPECT_EQ(container_at("cab"), "5,5 r0 v1");
    EXPECT_EQ(box_at("s0"), "5,0,5 r0 v1");
    EXPECT_EQ(box_at("s1"), "6,1,5 r0 v1");
}

}  // namespace
}  // namespace vantarel::testing
