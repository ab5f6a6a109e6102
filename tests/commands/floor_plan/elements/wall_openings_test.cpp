// Cutting doors and windows into drawn walls, called as the interface calls it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/floor_plan/elements/element_test_support.hpp"

namespace vantarel::commands {
namespace {

using testing::ElementCommandTest;
using testing::id_revision_args;

// Checks two commands on drawn walls: one joins a wall with an adjacent one into a door of span 2,
// the other flips a wall between plain and window. Two fixtures wrap the calls and read stored
// rows back as short strings, so that reply, row and undo label can be compared. Segments, posters
// and shortcuts are stored first. Tests that check the undo label after a refusal record an
// earlier change before the call, so a label that still names it shows that the refused call added
// no undo step.
class DoorConversionTest : public ElementCommandTest {
protected:
    std::string convert(const std::string& id, long long revision) {
        return answer("convert_wall_to_door", id_revision_args(id, revision));
    }
    std::string refuse(const std::string& id, long long revision) {
        return refusal("convert_wall_to_door", id_revision_args(id, revision));
    }
    // "x,z kind span rN" of a stored piece.
    std::string piece(const std::string& id) {
        return one(
            "SELECT grid_x || ',' || grid_z || ' ' || kind || ' ' || span || ' r' || revision FROM plan_segments "
            "WHERE id = '" +
            id + "'");
    }
};

TEST_F(DoorConversionTest, JoinsThePositiveNeighbourWhenBothSidesQualify) {
    // Sections at 5,3 and 3,3 both touch the picked one at 4,3, so the choice of side shows: east
    // is absorbed and west stays at revision 1. East has its own colour, so a door that took its
    // colour from the neighbour would be noticed in the reply.
    segment("picked", 4, 3, "horizontal", "wall", 1, "room", ", color, negative_color, positive_color, label",
            ", '#112233', '#445566', '#778899', 'Old label'");
    segment("east", 5, 3, "horizontal", "wall", 1, "room", ", color", ", '#000000'");
    segment("west", 3, 3, "horizontal");

    // The door keeps the picked section's id, position and three colours but loses its label. Span
    // and revision both go from 1 to 2.
    EXPECT_EQ(convert("picked", 1),
              R"({"segmentsUpsert":[{"id":"picked","roomId":"room","gridX":4,"gridZ":3,"orientation":"horizontal",)"
              R"("kind":"door","span":2,"color":"#112233","negativeColor":"#445566","positiveColor":"#778899",)"
              R"("label":null,"revision":2}],"removedSegmentIds":["east"]})");
    EXPECT_EQ(piece("picked"), "4,3 door 2 r2");
    EXPECT_EQ(one("SELECT label IS NULL FROM plan_segments WHERE id = 'picked'"), "1");
    EXPECT_EQ(count("plan_segments", "id = 'east'"), "0");
    EXPECT_EQ(piece("west"), "3,3 wall 1 r1");
    EXPECT_EQ(undo_label(), "Convert wall to door");

    // The conversion changes one row and deletes another, and a single undo has to bring both
    // back.
    undo_last_change();
    EXPECT_EQ(piece("picked"), "4,3 wall 1 r1");
    EXPECT_EQ(piece("east"), "5,3 wall 1 r1");
}

TEST_F(DoorConversionTest, AnchorsAtTheNegativeNeighbourUnderThePickedId) {
    // Nothing lies at 2,6, so the join falls back to the section at 2,4. A door is stored at its
    // lower end and covers 2,4 and 2,5, which is why gridZ moves from 5 to 4 while the id stays
    // that of the picked section.
    segment("picked", 2, 5, "vertical");
    segment("north", 2, 4, "vertical");
    auto reply = convert("picked", 1);
    EXPECT_NE(reply.find(R"("id":"picked","roomId":"room","gridX":2,"gridZ":4,"orientation":"vertical","kind":"door")"),
              std::string::npos)
        << reply;
    EXPECT_NE(reply.find(R"("removedSegmentIds":["north"])"), std::string::npos) << reply;
    EXPECT_EQ(piece("picked"), "2,4 door 2 r2");
    EXPECT_EQ(count("plan_segments", "room_id = 'room'"), "1");
}

TEST_F(DoorConversionTest, OnlyAPlainInnerWallOnTheSameLineIsANeighbour) {
    struct Case {
        const char* name;
        std::function<void()> store;
    };
    // Each case stores a single segment that misses one condition for joining the wall at 4,3.
    // Several of them sit at the right place, 5,3, so position alone must not be enough to make a
    // neighbour.
    const Case cases[] = {
        {"window", [this] { segment("n", 5, 3, "horizontal", "wall", 1, "room", ", is_window", ", 1"); }},
        {"door", [this] { segment("n", 5, 3, "horizontal", "door", 2); }},
        {"outer wall", [this] { boundary("north", 5, 5, 3, "horizontal"); }},
        {"other orientation", [this] { segment("n", 5, 3, "vertical"); }},
        {"two cells away", [this] { segment("n", 6, 3, "horizontal"); }},
        {"next line", [this] { segment("n", 4, 4, "horizontal"); }},
        {"other world", [this] { segment("n", 5, 3, "horizontal", "wall", 1, "small"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database. Both worlds are emptied because the last case stores its
        // segment in "small", and leftover rows would upset the count of 2 below.
        exec("DELETE FROM plan_segments WHERE room_id IN ('room', 'small')");
        segment("picked", 4, 3, "horizontal");
        c.store();
        remember_earlier_change();
        EXPECT_EQ(refuse("picked", 1), testing::kDoorNeedsAdjacentWall);
        EXPECT_EQ(piece("picked"), "4,3 wall 1 r1");
        // The picked wall and the rejected candidate, both still there.
        EXPECT_EQ(count("plan_segments", "room_id IN ('room', 'small')"), "2");
        EXPECT_EQ(undo_label(), testing::kEarlierChange);
    }
}

TEST_F(DoorConversionTest, RefusesInTheOrderOuterWallRevisionKind) {
    // The outer face at 2,20 and the wall at 12,8 each get a section right next to them, so their
    // refusals cannot come from a missing neighbour.
    boundary("south", 2, 2, 20, "horizontal");
    segment("beside-outer", 3, 20, "horizontal");
    segment("door", 4, 8, "horizontal", "door", 2);
    segment("window", 10, 8, "horizontal", "wall", 1, "room", ", is_window", ", 1");
    segment("wall", 12, 8, "horizontal");
    segment("wall-beside", 13, 8, "horizontal");
    remember_earlier_change();
    struct Case {
        const char* id;
        long long revision;
        const char* error;
    };
    // The stored revision is 1 throughout, so 9 and 2 are stale. A door or a window named at its
    // right revision gets the same error as a wall with nothing to join.
    const Case cases[] = {
        {"room:boundary:south:2", 1, testing::kOuterWallUnchangeable},
        {"room:boundary:south:2", 9, testing::kOuterWallUnchangeable},  // the outer wall before the revision
        {"door", 9, testing::kRevisionConflict},                        // the revision before the kind
        {"window", 9, testing::kRevisionConflict},
        {"door", 1, testing::kDoorNeedsAdjacentWall},
        {"window", 1, testing::kDoorNeedsAdjacentWall},
        {"wall", 2, testing::kRevisionConflict},
        {"nothing", 1, testing::kElementNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " r" + std::to_string(c.revision));
        EXPECT_EQ(refuse(c.id, c.revision), c.error);
    }
    EXPECT_EQ(piece("wall"), "12,8 wall 1 r1");
    EXPECT_EQ(piece("wall-beside"), "13,8 wall 1 r1");
    EXPECT_EQ(piece("beside-outer"), "3,20 wall 1 r1");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

TEST_F(DoorConversionTest, TakesDownOrdinaryPostersOnEitherSectionWhole) {
    segment("picked", 4, 3, "horizontal");
    segment("east", 5, 3, "horizontal");
    segment("far", 7, 3, "horizontal");
    poster("on-picked", {"picked"});
    poster("across", {"far", "east"}, "positive");  // anchored elsewhere, one face on the neighbour
    poster("elsewhere", {"far"});
    // The join covers picked and east, so a poster goes if it touches either one. The poster
    // "across" loses its face on far as well, although far itself is not part of the door.
    convert("picked", 1);
    EXPECT_EQ(rows("SELECT id FROM wall_posters ORDER BY id"), std::vector<std::string>{"elsewhere"});
    // Faces and assets have tables of their own, so they are counted separately to show that no
    // rows of a removed poster stay behind.
    EXPECT_EQ(count("wall_poster_faces", "poster_id IN ('on-picked', 'across')"), "0");
    EXPECT_EQ(count("poster_assets", "poster_id IN ('on-picked', 'across')"), "0");
}

TEST_F(DoorConversionTest, AMountedShortcutOnEitherSectionKeepsTheWall) {
    // Both sections are tried because the join would take the wall from under a shortcut on either
    // of them.
    for (const char* covered : {"picked", "east"}) {
        SCOPED_TRACE(covered);
        // Faces are deleted before the posters they name by poster_id, and the segments go last,
        // so each round starts from an empty wall.
        exec("DELETE FROM wall_poster_faces");
        exec("DELETE FROM source_wall_posters");
        exec("DELETE FROM wall_posters");
        exec("DELETE FROM plan_segments WHERE room_id = 'room'");
        segment("picked", 4, 3, "horizontal");
        segment("east", 5, 3, "horizontal");
        poster("art", {"picked"});
        shortcut("mounted", covered);
        remember_earlier_change();
        EXPECT_EQ(refuse("picked", 1), testing::kWallHasShortcut);
        EXPECT_EQ(piece("picked"), "4,3 wall 1 r1");
        EXPECT_EQ(piece("east"), "5,3 wall 1 r1");
        // The ordinary poster on the picked wall would be taken down by a successful conversion.
        // It has to survive here, so no poster may be removed before the shortcut check has
        // passed.
        EXPECT_EQ(count("wall_posters", "id = 'art'"), "1");
        EXPECT_EQ(undo_label(), testing::kEarlierChange);
    }
}

TEST_F(DoorConversionTest, ARevisionWithAFractionIsRefusedBeforeAnythingChanges) {
    segment("picked", 4, 3, "horizontal");
    segment("east", 5, 3, "horizontal");
    remember_earlier_change();
    // The error texts are not compared, only the state afterwards. Cutting 1.5 down to 1 would
    // match the stored revision and let the conversion go through, since east is a valid
    // neighbour.
    refusal("convert_wall_to_door", R"({"id":"picked","revision":1.5})");
    refusal("convert_wall_to_door", R"({"id":"picked"})");
    EXPECT_EQ(piece("picked"), "4,3 wall 1 r1");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

// A window is not a kind of its own in storage: the row keeps the kind "wall" and is_window tells
// the two apart, while the reply gives the kind as "window". The fixture therefore reads is_window
// instead of kind.
class WallWindowTest : public ElementCommandTest {
protected:
    std::string toggle(const std::string& id, long long revision) {
        return answer("toggle_wall_window", id_revision_args(id, revision));
    }
    std::string refuse(const std::string& id, long long revision) {
        return refusal("toggle_wall_window", id_revision_args(id, revision));
    }
    // "is_window rN" of a stored piece.
    std::string flag(const std::string& id) {
        return one("SELECT is_window || ' r' || revision FROM plan_segments WHERE id = '" + id + "'");
    }
};

TEST_F(WallWindowTest, EachCallFlipsTheFlagAndRaisesTheRevision) {
    segment("wall", 6, 2, "vertical", "wall", 1, "room", ", color, label", ", '#112233', 'Kept'");
    // Unlike the door conversion, a toggle keeps the label, and the colour stays as well. Only the
    // reported kind and the revision differ from the wall that was stored.
    EXPECT_EQ(toggle("wall", 1),
              R"({"id":"wall","roomId":"room","gridX":6,"gridZ":2,"orientation":"vertical","kind":"window","span":1,)"
              R"("color":"#112233","negativeColor":"#98A497","positiveColor":"#98A497","label":"Kept","revision":2})");
    EXPECT_EQ(flag("wall"), "1 r2");
    EXPECT_EQ(undo_label(), "Toggle wall window");

    auto back = toggle("wall", 2);
    EXPECT_NE(back.find(R"("kind":"wall","span":1)"), std::string::npos) << back;
    EXPECT_NE(back.find(R"("revision":3})"), std::string::npos) << back;
    EXPECT_EQ(flag("wall"), "0 r3");
    EXPECT_EQ(one("SELECT grid_x || ',' || grid_z || ' ' || kind || ' ' || label FROM plan_segments WHERE id = 'wall'"),
              "6,2 wall Kept");

    // Undo takes back the second toggle alone and restores the old revision with the flag, so the
    // row returns to revision 2 and does not move on to 4.
    undo_last_change();
    EXPECT_EQ(flag("wall"), "1 r2");
}

TEST_F(WallWindowTest, MakingAWindowTakesDownOrdinaryPostersWholeAndClearingRestoresNone) {
    segment("wall", 6, 2, "horizontal");
    segment("beside", 7, 2, "horizontal");
    poster("across", {"beside", "wall"});
    poster("next-door", {"beside"}, "positive");
    // The poster "across" is anchored on beside and has one face on wall, which is enough to
    // remove all of it. The poster "next-door" touches only beside and stays.
    toggle("wall", 1);
    EXPECT_EQ(rows("SELECT id FROM wall_posters"), std::vector<std::string>{"next-door"});
    EXPECT_EQ(count("wall_poster_faces", "poster_id = 'across'"), "0");
    // The first toggle raised the revision to 2, so the way back has to name 2.
    toggle("wall", 2);
    EXPECT_EQ(rows("SELECT id FROM wall_posters"), std::vector<std::string>{"next-door"});
    // Losing a poster that was anchored on it does not count as a change to beside, so its
    // revision stays at 1.
    EXPECT_EQ(flag("beside"), "0 r1");
}

TEST_F(WallWindowTest, AMountedShortcutBlocksOnlyMakingAWindow) {
    segment("wall", 6, 2, "horizontal");
    shortcut("mounted", "wall");
    poster("art", {"wall"});
    remember_earlier_change();
    EXPECT_EQ(refuse("wall", 1), testing::kWallHasShortcut);
    EXPECT_EQ(flag("wall"), "0 r1");
    EXPECT_EQ(count("wall_posters", "id = 'art'"), "1");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);

    // This window is stored directly with its flag set, because toggling a wall that already
    // carries a shortcut is what was just refused. Clearing it succeeds and gives flag 0 at
    // revision 2.
    segment("window", 8, 2, "horizontal", "wall", 1, "room", ", is_window", ", 1");
    shortcut("mounted-too", "window");
    auto cleared = toggle("window", 1);
    EXPECT_NE(cleared.find(R"("kind":"wall")"), std::string::npos) << cleared;
    EXPECT_EQ(flag("window"), "0 r2");
}

TEST_F(WallWindowTest, RefusesInTheOrderOuterWallRevisionKind) {
    boundary("west", 4, -1, 4, "vertical");
    segment("door", 4, 8, "horizontal", "door", 2);
    segment("wall", 12, 8, "horizontal");
    remember_earlier_change();
    struct Case {
        const char* id;
        long long revision;
        const char* error;
    };
    // A door at its right revision gets an error of its own here, unlike in the door conversion,
    // where it shares the one for a missing neighbour.
    const Case cases[] = {
        {"room:boundary:west:4", 1, testing::kOuterWallUnchangeable},
        {"room:boundary:west:4", 9, testing::kOuterWallUnchangeable},  // the outer wall before the revision
        {"door", 9, testing::kRevisionConflict},                       // the revision before the kind
        {"door", 1, testing::kInvalidWindow},
        {"wall", 2, testing::kRevisionConflict},
        {"nothing", 1, testing::kElementNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " r" + std::to_string(c.revision));
        EXPECT_EQ(refuse(c.id, c.revision), c.error);
    }
    EXPECT_EQ(flag("wall"), "0 r1");
    // Outer faces are rows of plan_segments too, so the same query shows that neither refused call
    // changed this one.
    EXPECT_EQ(flag("room:boundary:west:4"), "0 r1");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

TEST_F(WallWindowTest, AWindowNeverJoinsADoorButItsWallDoesAgain) {
    segment("wall", 6, 2, "horizontal");
    segment("beside", 7, 2, "horizontal");
    // As a window, beside still has the stored kind "wall", so the neighbour check has to look at
    // is_window as well.
    toggle("beside", 1);
    EXPECT_EQ(refusal("convert_wall_to_door", id_revision_args("wall", 1)), testing::kDoorNeedsAdjacentWall);
    toggle("beside", 2);
    // By now beside is at revision 3. The call names only the revision of the picked wall, still
    // 1, and that is enough to absorb the neighbour.
    auto joined = answer("convert_wall_to_door", id_revision_args("wall", 1));
    EXPECT_NE(joined.find(R"("removedSegmentIds":["beside"])"), std::string::npos) << joined;
}

}  // namespace
}  // namespace vantarel::commands
