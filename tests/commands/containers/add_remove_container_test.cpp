/*
 * Checks how storage boxes and cabinets are added and removed, both in the JSON a command answers
 * and in the rows it leaves behind. A test lays out the world "plain" with the fixture's helpers,
 * sends the command, then reads the cabinets table and the undo label. Several refusal tests first
 * seed an entry labelled "Earlier change"; finding that label afterwards shows that the refused
 * command recorded no undo step. The tables reuse one world and the same ids, so clear_world has
 * to run before each case is laid out.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "container_test_support.hpp"
#include "dispatch/state_objects.hpp"
#include "support/text_patterns.hpp"

namespace vantarel::testing {
namespace {

// The texts go into the JSON without escaping, so room and kind must hold no quotes or
// backslashes.
std::string add_args(const std::string& kind, int x, int z, const std::string& room = "plain") {
    return "{\"roomId\":\"" + room + "\",\"gridX\":" + std::to_string(x) + ",\"gridZ\":" + std::to_string(z) +
           ",\"kind\":\"" + kind + "\"}";
}

class AddContainerTest : public ContainerTest {};

TEST_F(AddContainerTest, PlacesAnEmptyUnturnedContainerAtRevisionOne) {
    const std::string reply = answer("add_storage_container", add_args("box", 0, 0));
    // The pattern contains )" after the id group, which would end a plain raw string early, hence
    // the re delimiter. The group captures the new id.
    const auto match =
        match_groups(reply, R"re(\{"id":"([0-9a-f-]{36})","roomId":"plain","kind":"box","gridX":0,"gridZ":0,)re"
                            R"re("rotationQuarterTurns":0,"revision":1\})re");
    ASSERT_TRUE(match) << reply;
    const std::string id = (*match)[1];
    // In the 8-4-4-4-12 form of a UUID, index 14 is the first digit after the second hyphen (8 + 1
    // + 4 + 1), which holds the version.
    EXPECT_EQ(id[14], '7');  // time-ordered
    EXPECT_EQ(one("SELECT kind || ' ' || grid_x || ',' || grid_z || ' r' || rotation_quarter_turns || ' v' || revision "
                  "|| ' ' || (created_at = updated_at) FROM cabinets WHERE id = '" +
                  id + "'"),
              "box 0,0 r0 v1 1");
    EXPECT_EQ(undo_label(), "Add storage container");
    undo();
    EXPECT_EQ(count("cabinets"), "0");
}

TEST_F(AddContainerTest, FollowsTheContainerPlacementRule) {
    struct Case {
        const char* name;
        std::vector<std::string> setup;
        std::string kind;
        int x, z;
        bool accepted;
    };
    // A name that matches no line here lays nothing, so the setup texts in the table must repeat
    // these letter for letter.
    const auto lay = [this](const std::string& what) {
        if (what == "wall on the west border") add_wall("w", 2, 2, 'v', 2);
        if (what == "wall through the middle") add_wall("w", 4, 3, 'v');
        if (what == "door through the middle") add_door("d", 3, 4, 'h');
        if (what == "wall across the cabinet row") add_wall("w", 3, 2, 'v');
        if (what == "box on the area") add_box("b", 5, 0, 5);
        if (what == "box high on the area") add_box("b", 5, 3, 5);
        if (what == "box next to the area") add_box("b", 6, 0, 2);
        if (what == "storage box at 4,4") add_container("other", "box", 4, 4);
        if (what == "storage box at 6,2") add_container("other", "box", 6, 2);
    };
    // A storage box covers 4 by 4 cells and a cabinet 4 by 1, so on this grid of 10 columns x = 6
    // ends on the last one and x = 7 runs past it. At 2,2 a storage box covers columns and rows 2
    // to 5: a wall on x = 2 only touches its border, one on x = 4 cuts it, and a box on cell 5,5
    // blocks it at level 3 as much as on the floor.
    const std::vector<Case> cases = {
        {"storage box at the origin", {}, "box", 0, 0, true},
        {"storage box past the east edge", {}, "box", 7, 0, false},
        {"storage box ending on the last column", {}, "box", 6, 6, true},
        {"cabinet on the last row", {}, "cabinet", 6, 9, true},
        {"cabinet past the east edge", {}, "cabinet", 7, 9, false},
        {"negative x", {}, "box", -1, 0, false},
        {"negative z", {}, "cabinet", 0, -3, false},
        {"wall along the border", {"wall on the west border"}, "box", 2, 2, true},
        {"wall through a storage box", {"wall through the middle"}, "box", 2, 2, false},
        {"door through a storage box", {"door through the middle"}, "box", 2, 2, false},
        {"wall across a cabinet", {"wall across the cabinet row"}, "cabinet", 2, 2, false},
        {"box on the area", {"box on the area"}, "box", 2, 2, false},
        {"box high on the area", {"box high on the area"}, "box", 2, 2, false},
        {"box beside the area", {"box next to the area"}, "box", 2, 2, true},
        {"overlapping another container", {"storage box at 4,4"}, "box", 2, 2, false},
        {"beside another container", {"storage box at 6,2"}, "box", 2, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_world(true);
        for (const std::string& what : c.setup) lay(what);
        // Some cases lay a container first, so a refusal is measured against this count and not
        // against zero.
        const std::string before = count("cabinets");
        auto reply = call("add_storage_container", add_args(c.kind, c.x, c.z));
        if (c.accepted) {
            EXPECT_TRUE(reply.resolved) << reply.json;
        } else {
            EXPECT_FALSE(reply.resolved);
            EXPECT_EQ(reply.json, kInvalidCabinetPlacement);
            EXPECT_EQ(count("cabinets"), before);
        }
    }
}

TEST_F(AddContainerTest, RefusalsLeaveThePreviousUndoEntry) {
    seed_undo_entry();
    EXPECT_EQ(refusal("add_storage_container", add_args("box", 0, 0, "nowhere")), kNotFound);
    EXPECT_EQ(refusal("add_storage_container", add_args("cabinet", 8, 0)), kInvalidCabinetPlacement);
    const auto reply = call("add_storage_container", add_args("drawer", 0, 0));
    EXPECT_FALSE(reply.resolved);
    EXPECT_NE(reply.json.find("kind"), std::string::npos) << reply.json;
    EXPECT_EQ(count("cabinets"), "0");
    EXPECT_EQ(undo_label(), "Earlier change");
}

class RemoveContainerTest : public ContainerTest {};

TEST_F(RemoveContainerTest, RemovesAnEmptyContainerAndUndoBringsItBack) {
    add_container("org", "box", 2, 2);
    add_container("cab", "cabinet", 2, 7);
    // A revision other than the starting 1 shows that undo brings the old row back with its
    // revision instead of adding a fresh one.
    exec("UPDATE cabinets SET revision = 4 WHERE id = 'cab'");
    EXPECT_EQ(answer("remove_cabinet", id_revision("org")), "null");
    EXPECT_EQ(undo_label(), "Remove storage container");
    EXPECT_EQ(answer("remove_cabinet", id_revision("cab", 4)), "null");
    EXPECT_EQ(container_at("cab"), "");
    undo();
    EXPECT_EQ(container_at("cab"), "2,7 r0 v4");
}

TEST_F(RemoveContainerTest, OnlyABoxTheContainerHoldsKeepsItInPlace) {
    struct Case {
        const char* name;
        std::string kind;
        int box_x, box_y, box_z;
        bool occupied;
    };
    // The container stands at 2,2, so both kinds reach from column 2 to 5, and a box on column 6
    // is outside. A cabinet holds what stands on its cells at upper levels too, as 5,3,2 shows.
    const std::vector<Case> cases = {
        {"normal box on a storage box's floor", "box", 3, 0, 4, true},
        {"box beside a storage box", "box", 6, 0, 4, false},
        {"box at level 3 of a cabinet's cell", "cabinet", 5, 3, 2, true},
        {"box just beyond a cabinet's fourth cell", "cabinet", 6, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_world(false);
        add_container("c", c.kind, 2, 2);
        add_box("b", c.box_x, c.box_y, c.box_z);
        // Seeded again in each case: the second one removes its container and leaves its own undo
        // label, which would fail the check in the third.
        seed_undo_entry();
        auto reply = call("remove_cabinet", id_revision("c"));
        if (c.occupied) {
            EXPECT_EQ(reply.json, kCabinetOccupied);
            EXPECT_EQ(container_at("c"), "2,2 r0 v1");
            EXPECT_EQ(undo_label(), "Earlier change");
        } else {
            EXPECT_TRUE(reply.resolved) << reply.json;
            EXPECT_EQ(container_at("c"), "");
        }
    }
}

TEST_F(RemoveContainerTest, UnknownOrChangedContainersAreRefused) {
    add_container("org", "box", 2, 2);
    seed_undo_entry();
    EXPECT_EQ(refusal("remove_cabinet", id_revision("missing")), kPlanElementNotFound);
    EXPECT_EQ(refusal("remove_cabinet", id_revision("org", 2)), kRevisionConflict);
    EXPECT_EQ(container_at("org"), "2,2 r0 v1");
    EXPECT_EQ(undo_label(), "Earlier change");
}

TEST_F(ContainerTest, NoContainerCommandRunsWhileAnInternetWorldIsShown) {
    add_container("org", "box", 2, 2);
    add_box("b", 3, 0, 3);
    show_internet_world();
    // Empty arguments still get the blocked answer and no complaint about missing fields, so the
    // block comes before the arguments are checked.
    for (const char* command : {"add_storage_container", "move_cabinet", "remove_cabinet", "organize_boxes"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(refusal(command, "{}"), kLocalAccessBlocked);
    }
    // "org" holds the box at 3,0,3, so the block also comes ahead of kCabinetOccupied.
    EXPECT_EQ(refusal("remove_cabinet", id_revision("org")), kLocalAccessBlocked);
    EXPECT_EQ(container_at("org"), "2,2 r0 v1");
}

}  // namespace
}  // namespace vantarel::testing
