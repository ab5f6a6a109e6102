/*
 * Checks the command that gathers loose floor boxes into one new storage box or cabinet, from the
 * choice of its place to refusals and undo. A test adds boxes, builds a selection of ids with
 * expected revisions, sends organize_boxes, then compares the new container and the box positions.
 * Boxes fill the container by descending id, not in the order they were selected. The container
 * gets a new id on each run, so whole answers are compared only after it has been blanked out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container_test_support.hpp"
#include "support/text_patterns.hpp"

namespace vantarel::testing {
namespace {

std::string organize_args(const std::vector<std::pair<std::string, int>>& selections, const std::string& kind) {
    std::string list;
    for (const auto& [id, revision] : selections) {
        // The comma goes before each entry but the first, so an empty selection gives a valid
        // "[]", which one of the tests sends.
        if (!list.empty()) list += ",";
        list += "{\"id\":\"" + id + "\",\"revision\":" + std::to_string(revision) + "}";
    }
    return "{\"selections\":[" + list + "],\"kind\":\"" + kind + "\"}";
}

std::vector<std::pair<std::string, int>> at_revision_one(const std::vector<std::string>& ids) {
    std::vector<std::pair<std::string, int>> selections;
    // add_box starts a box at revision 1, so these selections fit boxes that nothing has changed
    // since.
    for (const std::string& id : ids) selections.emplace_back(id, 1);
    return selections;
}

// The answer with the new container's id blanked out, so two runs can be compared.
std::string without_container_id(const std::string& reply) {
    // The key "container" is part of the pattern, so the ids in the list of boxes stay and are
    // still compared.
    return replace_pattern(reply, R"("container":\{"id":"[0-9a-f-]{36}")", R"("container":{"id":"")");
}

class OrganizeBoxesTest : public ContainerTest {
protected:
    OrganizeBoxesTest() { resize_plain(20, 20); }

    // "x,z r<rotation> v<revision> <kind>" of the world's only new container.
    std::string new_container() {
        return one(
            "SELECT grid_x || ',' || grid_z || ' r' || rotation_quarter_turns || ' v' || revision || ' ' || "
            "kind FROM cabinets WHERE room_id = 'plain'");
    }
};

TEST_F(OrganizeBoxesTest, ABoxAloneGetsAStorageBoxOnItsOwnCell) {
    add_box("a", 5, 0, 7);
    // The box lands in the container's first cell, which is its own, so its position stays the
    // same; its revision still goes to 2.
    const std::string reply = answer("organize_boxes", organize_args({{"a", 1}}, "box"));
    EXPECT_EQ(without_container_id(reply),
              R"({"boxes":[{"id":"a","roomId":"plain","name":"Source a","color":"#E6B84A","size":"normal","gridX":5,)"
              R"("gridY":0,"gridZ":7,"rotationQuarterTurns":0,"revision":2,"status":"available",)"
              R"("sourceKind":"directory","managed":false}],"container":{"id":"","roomId":"plain","kind":"box",)"
              R"("gridX":5,"gridZ":7,"rotationQuarterTurns":0,"revision":1}})");
    EXPECT_EQ(new_container(), "5,7 r0 v1 box");
    EXPECT_EQ(box_at("a"), "5,0,7 r0 v2");
    EXPECT_EQ(undo_label(), "Organize objects");
}

TEST_F(OrganizeBoxesTest, NeighboursTradingCellsDoNotCollide) {
    // Laid out by descending id, "b" takes the cell "a" still stands on.
    add_box("a", 5, 0, 7);
    add_box("b", 6, 0, 7);
    answer("organize_boxes", organize_args({{"a", 1}, {"b", 1}}, "box"));
    EXPECT_EQ(new_container(), "5,7 r0 v1 box");
    EXPECT_EQ(box_at("b"), "5,0,7 r0 v2");
    EXPECT_EQ(box_at("a"), "6,0,7 r0 v2");
}

TEST_F(OrganizeBoxesTest, ACabinetIsFilledByDescendingIdLevelByLevel) {
    const std::vector<std::string> ids = {"b1", "b2", "b3", "b4", "b5", "b6"};
    // The boxes stand on columns 2, 4, 6, 8, 10 and 12, whose average is 7, the column the cabinet
    // takes. It covers columns 7 to 10, where "b4" and "b5" already stand.
    for (int i = 0; i < 6; ++i) add_box(ids[i], 2 * i + 2, 0, 12);
    const std::string reply = answer("organize_boxes", organize_args(at_revision_one(ids), "cabinet"));
    // Target (7, 12); the boxes do not block their own cells.
    EXPECT_EQ(new_container(), "7,12 r0 v1 cabinet");
    EXPECT_EQ(box_at("b6"), "7,0,12 r0 v2");
    EXPECT_EQ(box_at("b5"), "8,0,12 r0 v2");
    EXPECT_EQ(box_at("b4"), "9,0,12 r0 v2");
    EXPECT_EQ(box_at("b3"), "10,0,12 r0 v2");
    // A level has four cells, so the fifth box in order starts level 1 at the first column.
    EXPECT_EQ(box_at("b2"), "7,1,12 r0 v2");
    EXPECT_EQ(box_at("b1"), "8,1,12 r0 v2");
    // The answer lists the boxes in layout order.
    EXPECT_LT(reply.find("\"id\":\"b6\""), reply.find("\"id\":\"b1\""));
}

TEST_F(OrganizeBoxesTest, TheSameSelectionAlwaysGivesTheSamePlacement) {
    add_box("n", 3, 0, 3);
    add_box("w", 9, 0, 4, "wide", 1);
    add_box("l", 6, 0, 9, "large");
    add_box("h", 12, 0, 2, "high");
    add_wall("wall", 7, 4, 'v', 2);
    const std::string args = organize_args({{"w", 1}, {"n", 1}, {"h", 1}, {"l", 1}}, "box");
    const std::string first = without_container_id(answer("organize_boxes", args));
    const std::string placed = new_container();
    // Undo has to restore the revisions as well: the second run sends the same arguments and would
    // otherwise get a revision conflict.
    undo();
    EXPECT_EQ(count("cabinets"), "0");
    EXPECT_EQ(box_at("w"), "9,0,4 r1 v1");
    const std::string second = without_container_id(answer("organize_boxes", args));
    EXPECT_EQ(first, second);
    EXPECT_EQ(new_container(), placed);
}

TEST_F(OrganizeBoxesTest, UndoPutsEveryBoxBackAndTakesTheContainerAway) {
    add_box("a", 1, 0, 1);
    add_box("b", 8, 0, 3, "deep");
    add_box("c", 15, 0, 15);
    answer("organize_boxes", organize_args(at_revision_one({"a", "b", "c"}), "box"));
    undo();
    EXPECT_EQ(count("cabinets"), "0");
    EXPECT_EQ(box_at("a"), "1,0,1 r0 v1");
    EXPECT_EQ(box_at("b"), "8,0,3 r0 v1");
    EXPECT_EQ(box_at("c"), "15,0,15 r0 v1");
}

TEST_F(OrganizeBoxesTest, TheSelectionIsCheckedBeforeAnythingIsRead) {
    seed_undo_entry();
    EXPECT_EQ(refusal("organize_boxes", organize_args({}, "box")), kCleanupCapacityExceeded);
    std::vector<std::string> seventeen;
    // Seventeen ids are refused by their number alone, while sixteen get as far as the lookup and
    // are answered kNotFound, so 16 is the most a request may name.
    for (int i = 0; i < 17; ++i) seventeen.push_back("missing" + std::to_string(i));
    EXPECT_EQ(refusal("organize_boxes", organize_args(at_revision_one(seventeen), "box")), kCleanupCapacityExceeded);
    seventeen.pop_back();
    EXPECT_EQ(refusal("organize_boxes", organize_args(at_revision_one(seventeen), "box")), kNotFound);
    // "x" comes twice with different revisions: the id alone makes a duplicate, and this is
    // answered before the boxes turn out not to exist.
    EXPECT_EQ(refusal("organize_boxes", organize_args({{"x", 1}, {"y", 1}, {"x", 2}}, "cabinet")),
              kInvalidCleanupSelection);
    EXPECT_EQ(undo_label(), "Earlier change");
}

TEST_F(OrganizeBoxesTest, RefusedSelectionsChangeNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> selected;
        std::string kind;
        std::string_view refusal;
    };
    // Nine large boxes are fewer than the 16 a request may name, so their refusal comes from the
    // room they take. "shelved" is held because 11,2 is one of the cabinet's cells, columns 10 to
    // 13 of row 2.
    const std::vector<Case> cases = {
        {"boxes of two worlds", {"floor", "elsewhere"}, "box", kInvalidCleanupSelection},
        {"a box standing on another", {"floor", "on-top"}, "box", kInvalidCleanupSelection},
        {"a box carrying another", {"under"}, "box", kInvalidCleanupSelection},
        {"a box held by a container", {"floor", "shelved"}, "box", kInvalidCleanupSelection},
        {"a wide box for a cabinet", {"floor", "wide"}, "cabinet", kCleanupCapacityExceeded},
        {"nine large boxes for a storage box",
         {"l0", "l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8"},
         "box",
         kCleanupCapacityExceeded},
    };
    add_world("other");
    add_box("floor", 1, 0, 1);
    add_box("elsewhere", 1, 0, 1, "normal", 0, "other");
    add_box("under", 4, 0, 4);
    add_box("on-top", 4, 1, 4);
    add_container("cab", "cabinet", 10, 2);
    add_box("shelved", 11, 0, 2);
    add_box("wide", 3, 0, 8, "wide");
    for (int i = 0; i < 9; ++i) add_box("l" + std::to_string(i), 2 * (i % 4) + 1, 0, 15 + i / 4, "large");
    seed_undo_entry();
    // The cases share one layout without clearing it, which works only as long as each refusal
    // changes nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal("organize_boxes", organize_args(at_revision_one(c.selected), c.kind)), c.refusal);
        // The one cabinet is "cab" from the layout. Both worlds are counted because "elsewhere"
        // stands in the other one.
        EXPECT_EQ(one("SELECT COUNT(*) FROM cabinets WHERE room_id IN ('plain', 'other')"), "1");
        EXPECT_EQ(one("SELECT MAX(revision) FROM boxes WHERE room_id IN ('plain', 'other')"), "1");
    }
    EXPECT_EQ(box_at("floor"), "1,0,1 r0 v1");
    EXPECT_EQ(undo_label(), "Earlier change");
}

TEST_F(OrganizeBoxesTest, AStaleOrUnknownBoxIsRefused) {
    add_box("a", 1, 0, 1);
    add_box("b", 2, 0, 1);
    exec("UPDATE boxes SET revision = 3 WHERE id = 'b'");
    // The stored revision is 3 and 2 was sent. The entry for "a" is in order, yet it does not
    // move: one bad entry refuses the whole selection.
    EXPECT_EQ(refusal("organize_boxes", organize_args({{"a", 1}, {"b", 2}}, "box")), kRevisionConflict);
    EXPECT_EQ(refusal("organize_boxes", organize_args({{"a", 1}, {"gone", 1}}, "box")), kNotFound);
    EXPECT_EQ(count("cabinets"), "0");
    EXPECT_EQ(box_at("a"), "1,0,1 r0 v1");
}

TEST_F(OrganizeBoxesTest, AFullFloorLeavesNoSpace) {
    resize_plain(10, 10);
    // Four storage boxes fill columns and rows 0 to 7. The strips left over are two cells wide,
    // too narrow for another 4 by 4 area.
    for (int x = 0; x < 8; x += 4)
        for (int z = 0; z < 8; z += 4) add_container("c" + std::to_string(x) + std::to_string(z), "box", x, z);
    add_box("loose", 9, 0, 9);
    EXPECT_EQ(refusal("organize_boxes", organize_args({{"loose", 1}}, "box")), kCleanupSpaceUnavailable);
    EXPECT_EQ(box_at("loose"), "9,0,9 r0 v1");
    // A cabinet still fits along the free row.
    answer("organize_boxes", organize_args({{"loose", 1}}, "cabinet"));
    // From column 9 the cabinet would run past the edge; 6 is the last column where its four cells
    // fit, and the box goes into the first of them.
    EXPECT_EQ(box_at("loose"), "6,0,9 r0 v2");
}

}  // namespace
}  // namespace vantarel::testing
