/*
 * Checks move_box: the answer and row after a move, the placement rules and which of them wins,
 * the revision check, and undo. move_args builds the JSON, and the fixture's helpers lay out
 * neighbours, containers and walls by direct SQL. The large table moves one box from the corner
 * into a freshly laid out room for each case and compares the error text. The smaller tests deal
 * with boxes that carry others and with the order of the checks around the lookup.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box_test_support.hpp"

namespace vantarel::testing {
namespace {

// Rotation comes before revision, so a fifth argument sets the rotation, and a caller who wants
// another revision has to spell out the rotation too.
std::string move_args(const std::string& id, int x, int y, int z, int rotation = 0, int revision = 1) {
    return "{\"id\":\"" + id + "\",\"gridX\":" + std::to_string(x) + ",\"gridY\":" + std::to_string(y) +
           ",\"gridZ\":" + std::to_string(z) + ",\"rotationQuarterTurns\":" + std::to_string(rotation) +
           ",\"revision\":" + std::to_string(revision) + "}";
}

class MoveBoxTest : public BoxTest {};

TEST_F(MoveBoxTest, MovesTheBoxAndAnswersItWithTheRevisionRaised) {
    // The box is wide so that the answer shows a size other than the default passing through the
    // move unchanged.
    add_box("a", 1, 0, 1, "wide");
    EXPECT_EQ(answer("move_box", move_args("a", 4, 0, 5, 1)),
              R"({"id":"a","roomId":"plain","name":"Source a","color":"#E6B84A","size":"wide","gridX":4,"gridY":0,)"
              R"("gridZ":5,"rotationQuarterTurns":1,"revision":2,"status":"available","sourceKind":"directory",)"
              R"("managed":false})");
    EXPECT_EQ(one("SELECT grid_x || ',' || grid_y || ',' || grid_z || ',' || rotation_quarter_turns || ',' || revision "
                  "FROM boxes WHERE id = 'a'"),
              "4,0,5,1,2");
    EXPECT_EQ(undo_label(), "Move object");
}

TEST_F(MoveBoxTest, OntoItsOwnPlaceStillRaisesTheRevision) {
    add_box("a", 1, 0, 1);
    // The target is the cell the box already fills. Its acceptance shows that a box is not counted
    // as an obstacle to itself.
    answer("move_box", move_args("a", 1, 0, 1));
    EXPECT_EQ(one("SELECT revision FROM boxes WHERE id = 'a'"), "2");
}

class MoveBoxRules : public BoxTest {};

TEST_F(MoveBoxRules, FollowsThePlacementRulesInTheirOrder) {
    struct Case {
        const char* name;
        std::string size;
        std::vector<std::string> setup;  // named layouts, drawn by `lay`
        int x, y, z, rotation;
        // Left empty for a move that must succeed; otherwise the complete error record.
        std::string_view refusal;
    };
    // Layout helpers keyed by name, so the table reads like the rule list.
    const auto lay = [this](const std::string& what) {
        // Names are matched by exact text. One that matches no line draws nothing, and its case
        // would then run in a room without that obstacle.
        if (what == "high at 5,5") add_box("h", 5, 0, 5, "high");
        if (what == "normal at 5,5") add_box("n1", 5, 0, 5);
        if (what == "normal at 6,5") add_box("n2", 6, 0, 5);
        if (what == "cabinet at 2,7") add_container("cab", "cabinet", 2, 7);
        if (what == "storage box at 0,5") add_container("org", "box", 0, 5);
        // At x 9 the wall cuts between the two cells of a wide box placed at column 8; at x 8,
        // below, it merely runs along that box's outer side.
        if (what == "wall between 8 and 9") add_wall("w", 9, 1, 'v');
        if (what == "wall at 8 edge") add_wall("w", 8, 1, 'v');
        // Neighbours whose first cell lies before the target's: only the far end reaches into it.
        if (what == "wide at 4,5") add_box("w2", 4, 0, 5, "wide");
        // Deep extends along z, so this box fills rows 4 and 5 of column 6. The case aims at row
        // 5.
        if (what == "deep at 6,4") add_box("d2", 6, 0, 4, "deep");
        // A quarter turn makes the wide box run along z, filling rows 4 and 5 of column 3.
        if (what == "wide turned at 3,4") add_box("t2", 3, 0, 4, "wide", 1);
        // Two cells long from column 6, this wall covers columns 6 and 7 between rows 5 and 6, and
        // so cuts a deep box at 7,5. Started at column 5 it covers 5 and 6 and stops short of that
        // box.
        if (what == "long wall from 6") add_wall("lw", 6, 6, 'h', 2);
        if (what == "long wall from 5") add_wall("lw", 5, 6, 'h', 2);
        // Covers rows 7 and 8 between columns 6 and 7, so its second cell cuts a wide box at 6,8.
        if (what == "long wall down from 7") add_wall("lv", 7, 7, 'v', 2);
    };
    // Some cases break two rules and so fix their order. A high box at level 4 on nothing is
    // reported as too high, not as floating, so height comes before support; a normal one there
    // passes the height check and fails on support. Turning matters at the edges: a wide box at
    // column 9 would need column 10, but turned once it takes rows 2 and 3 of column 9 and fits,
    // while at row 9 the turned box would need row 10. A high box fills levels 0 and 1, so level 1
    // is occupied and level 2 is a valid place on top.
    const std::vector<Case> cases = {
        {"rotation 4", "normal", {}, 2, 0, 2, 4, kInvalidPosition},
        {"rotation -1", "normal", {}, 2, 0, 2, -1, kInvalidPosition},
        {"wide at the last column", "wide", {}, 9, 0, 2, 0, kInvalidPosition},
        {"wide turned at the last column", "wide", {}, 9, 0, 2, 1, {}},
        {"wide turned at the last row", "wide", {}, 2, 0, 9, 3, kInvalidPosition},
        {"negative x", "normal", {}, -1, 0, 2, 0, kInvalidPosition},
        {"normal at level 4 on nothing", "normal", {}, 2, 4, 2, 0, kInvalidSupport},
        {"high at level 4", "high", {}, 2, 4, 2, 0, kStackTooHigh},
        {"level 5", "normal", {}, 2, 5, 2, 0, kStackTooHigh},
        {"inside a high box", "normal", {"high at 5,5"}, 5, 1, 5, 0, kPositionOccupied},
        {"on a high box", "normal", {"high at 5,5"}, 5, 2, 5, 0, {}},
        {"wide on one normal box", "wide", {"normal at 5,5"}, 5, 1, 5, 0, kInvalidSupport},
        {"wide on two normal boxes", "wide", {"normal at 5,5", "normal at 6,5"}, 5, 1, 5, 0, {}},
        {"cabinet shelf 3", "normal", {"cabinet at 2,7"}, 4, 3, 7, 0, {}},
        {"cabinet shelf 4", "normal", {"cabinet at 2,7"}, 4, 4, 7, 0, kInvalidCabinetPlacement},
        {"wide touching a cabinet", "wide", {"cabinet at 2,7"}, 1, 0, 7, 0, kInvalidCabinetPlacement},
        {"deep inside a storage box", "deep", {"storage box at 0,5"}, 1, 0, 6, 0, {}},
        {"level 1 above a storage box", "normal", {"storage box at 0,5"}, 1, 1, 6, 0, kInvalidCabinetPlacement},
        {"container beats bounds", "wide", {"cabinet at 2,7"}, 5, 0, 7, 1, kInvalidCabinetPlacement},
        {"wall between the cells of a wide box", "wide", {"wall between 8 and 9"}, 8, 0, 1, 0, kPlanIntersectsBox},
        {"wall along the outer edge", "wide", {"wall at 8 edge"}, 8, 0, 1, 0, {}},
        {"wide neighbour's second cell", "normal", {"wide at 4,5"}, 5, 0, 5, 0, kPositionOccupied},
        {"deep neighbour's second cell", "normal", {"deep at 6,4"}, 6, 0, 5, 0, kPositionOccupied},
        {"turned wide neighbour's second cell", "normal", {"wide turned at 3,4"}, 3, 0, 5, 0, kPositionOccupied},
        {"beside a wide neighbour", "normal", {"wide at 4,5"}, 6, 0, 5, 0, {}},
        {"on a wide neighbour's second cell", "normal", {"wide at 4,5"}, 5, 1, 5, 0, {}},
        {"long wall through a deep box", "deep", {"long wall from 6"}, 7, 0, 5, 0, kPlanIntersectsBox},
        {"long wall ending before a deep box", "deep", {"long wall from 5"}, 7, 0, 5, 0, {}},
        {"long wall down through a wide box", "wide", {"long wall down from 7"}, 6, 0, 8, 0, kPlanIntersectsBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The box m and the obstacle ids come back from case to case, so earlier rows must be gone
        // before new ones are inserted. Boxes are removed ahead of the sources they refer to.
        exec("DELETE FROM boxes");
        exec("DELETE FROM folder_sources");
        exec("DELETE FROM cabinets");
        exec("DELETE FROM plan_segments WHERE room_id = 'plain'");
        // Starts unturned in the corner, away from the obstacles, with the case's size already
        // set, since move_box takes no size.
        add_box("m", 0, 0, 0, c.size);
        for (const std::string& what : c.setup) lay(what);
        auto reply = call("move_box", move_args("m", c.x, c.y, c.z, c.rotation));
        if (c.refusal.empty()) {
            EXPECT_TRUE(reply.resolved) << reply.json;
        } else {
            EXPECT_FALSE(reply.resolved);
            EXPECT_EQ(reply.json, c.refusal);
            // A refused move must leave both the position and the revision as they were.
            EXPECT_EQ(
                one("SELECT grid_x || ',' || grid_y || ',' || grid_z || ',' || revision FROM boxes WHERE id = 'm'"),
                "0,0,0,1");
        }
    }
}

TEST_F(MoveBoxTest, ABoxCarryingAnotherCanNeitherMoveNorTurn) {
    add_box("low", 2, 0, 2);
    add_box("top", 2, 1, 2);
    seed_undo_entry();
    // The target equals the current place, which a free box may move to, so the refusal comes from
    // the box on top alone. Being refused, the call leaves revision 1 in force for the next one.
    EXPECT_EQ(refusal("move_box", move_args("low", 2, 0, 2)), kBoxSupportsOthers);
    EXPECT_EQ(refusal("move_box", move_args("low", 2, 0, 2, 1)), kBoxSupportsOthers);
    EXPECT_EQ(undo_label(), "Earlier change");
}

TEST_F(MoveBoxTest, ABoxCarryingTheFarEndOfAWideBoxCannotMove) {
    // The wide box starts at column 2 and reaches column 3, where low stands. Comparing just the
    // starting cells would miss that low carries it.
    add_box("low", 3, 0, 2);
    add_box("top", 2, 1, 2, "wide");
    // Covers rows 1 and 2 of column 5, with under-deep beneath row 2 only. The direct insert
    // allows this half-supported layout, which isolates the far end along z.
    add_box("deep-top", 5, 1, 1, "deep");
    add_box("under-deep", 5, 0, 2);
    EXPECT_EQ(refusal("move_box", move_args("low", 7, 0, 7)), kBoxSupportsOthers);
    EXPECT_EQ(refusal("move_box", move_args("under-deep", 7, 0, 7)), kBoxSupportsOthers);
}

TEST_F(MoveBoxTest, ShelfBoxesDoNotCountAsStandingOnEachOther) {
    add_container("cab", "cabinet", 2, 7);
    add_box("shelf0", 3, 0, 7);
    add_box("shelf1", 3, 1, 7);
    // shelf1 is one level above in the same cell, which outside a container would block the move
    // with kBoxSupportsOthers. Within the cabinet each box rests on its own shelf.
    EXPECT_TRUE(call("move_box", move_args("shelf0", 4, 0, 7)).resolved);
}

TEST_F(MoveBoxTest, AStaleRevisionIsAConflictEvenForAnInvalidTarget) {
    add_box("a", 1, 0, 1);
    // Puts the stored revision ahead of the 2 sent below, as if other changes had happened in
    // between.
    exec("UPDATE boxes SET revision = 3 WHERE id = 'a'");
    seed_undo_entry();
    // Column -5 is invalid as well, so the conflict answer shows that the revision is compared
    // before the position is checked.
    EXPECT_EQ(refusal("move_box", move_args("a", -5, 0, 1, 0, 2)), kRevisionConflict);
    EXPECT_EQ(refusal("move_box", move_args("missing", 1, 0, 1)), kNotFound);
    EXPECT_EQ(undo_label(), "Earlier change");
    EXPECT_EQ(one("SELECT grid_x || ',' || revision FROM boxes WHERE id = 'a'"), "1,3");
}

TEST_F(MoveBoxTest, RotationIsRefusedBeforeTheBoxIsLookedUp) {
    // Rotation 4 lies outside 0 to 3. Unlike a bad column, which is judged after the lookup, it is
    // reported even though the id has no row.
    EXPECT_EQ(refusal("move_box", move_args("missing", 1, 0, 1, 4)), kInvalidPosition);
}

TEST_F(MoveBoxTest, UndoPutsTheBoxBack) {
    add_box("a", 1, 0, 1);
    answer("move_box", move_args("a", 6, 0, 6));
    undo();
    // The move raised the revision to 2, and undo restores the earlier 1 together with the
    // position.
    EXPECT_EQ(one("SELECT grid_x || ',' || grid_z || ',' || revision FROM boxes WHERE id = 'a'"), "1,1,1");
}

}  // namespace
}  // namespace vantarel::testing
