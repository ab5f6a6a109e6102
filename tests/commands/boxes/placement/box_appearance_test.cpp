/*
 * Runs the update_box_appearance command with JSON arguments and compares its reply, the stored
 * row and the undo label with what is expected. Rows are laid out first through the fixture, then
 * look() builds the arguments that answer, call or refusal passes on. A box starts at revision 1
 * and look() sends 1 by default, so after one accepted change the same default counts as stale.
 * The tests cover what is stored, which checks come first, and when a new size is measured against
 * the surroundings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box_test_support.hpp"

namespace vantarel::testing {
namespace {

// The pieces are joined without escaping, so a caller can place JSON escapes in the name: the C++
// text "\\t" arrives as backslash and t, which the JSON reader turns into a tab. A bare quote in
// an argument would break the object.
std::string look(const std::string& id, const std::string& name, const std::string& color, const std::string& size,
                 int revision = 1) {
    return "{\"id\":\"" + id + "\",\"name\":\"" + name + "\",\"color\":\"" + color + "\",\"size\":\"" + size +
           "\",\"revision\":" + std::to_string(revision) + "}";
}

class BoxAppearanceTest : public BoxTest {};

TEST_F(BoxAppearanceTest, StoresTheTrimmedNameTheUpperCaseColourAndTheSize) {
    add_box("a", 1, 0, 1);
    // The tab and spaces around the name are trimmed, while the space-free rest stays as it is;
    // the refusal table below shows that a tab inside a name is not accepted.
    EXPECT_EQ(answer("update_box_appearance", look("a", "  Letters \\t", "#abcdef", "wide")),
              R"({"id":"a","roomId":"plain","name":"Letters","color":"#ABCDEF","size":"wide","gridX":1,"gridY":0,)"
              R"("gridZ":1,"rotationQuarterTurns":0,"revision":2,"status":"available","sourceKind":"directory",)"
              R"("managed":false})");
    EXPECT_EQ(
        one("SELECT label_override || '|' || color || '|' || size_preset || '|' || revision FROM boxes WHERE id = 'a'"),
        "Letters|#ABCDEF|wide|2");
    EXPECT_EQ(undo_label(), "Change object appearance");
    undo();
    // The row from add_box has no label_override, and joining NULL with || would make the whole
    // result NULL, so COALESCE puts a dash in its place. Undo brings back revision 1 as well,
    // rather than counting on to 3.
    EXPECT_EQ(one("SELECT COALESCE(label_override, '-') || '|' || color || '|' || size_preset || '|' || revision "
                  "FROM boxes WHERE id = 'a'"),
              "-|#E6B84A|normal|1");
}

TEST_F(BoxAppearanceTest, AnUnchangedCallStillRaisesTheRevision) {
    add_box("a", 1, 0, 1);
    // These are exactly the values add_box stored, with the name coming from the source's display
    // name, so the revision is the one thing that can differ afterwards.
    answer("update_box_appearance", look("a", "Source a", "#E6B84A", "normal"));
    EXPECT_EQ(one("SELECT revision FROM boxes WHERE id = 'a'"), "2");
}

TEST_F(BoxAppearanceTest, NameAndColourAreRefusedBeforeTheBoxIsLookedUp) {
    std::string eighty_emoji;
    // Each emoji is four bytes in UTF-8, so the name is 320 bytes long but 80 characters. Its
    // acceptance further down shows that the limit counts characters, not bytes.
    for (int i = 0; i < 80; ++i) eighty_emoji += "\xF0\x9F\x98\x80";
    add_box("a", 1, 0, 1);
    struct Case {
        std::string name, color;
        std::string_view refusal;
    };
    // The colours fail in different ways: "#12345" is too short, "1234567" has the right length
    // but no leading #, and "#12345G" ends in a digit that is not hexadecimal. U+202E, which
    // reverses text direction, and U+FEFF, which has no width, are refused within a name.
    const std::vector<Case> cases = {
        {"   ", "#112233", kInvalidName},           {std::string(81, 'x'), "#112233", kInvalidName},
        {"in\\tside", "#112233", kInvalidName},     {"Ok", "#12345", kInvalidColor},
        {"Ok", "1234567", kInvalidColor},           {"Ok", "#12345G", kInvalidColor},
        {"exe\\u202Etxt", "#112233", kInvalidName}, {"\\uFEFFLabel", "#112233", kInvalidName},
    };
    seed_undo_entry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.color);
        // The id has no row, so getting the name or colour error instead of kNotFound proves that
        // those checks run before the lookup.
        EXPECT_EQ(refusal("update_box_appearance", look("missing", c.name, c.color, "normal")), c.refusal);
    }
    EXPECT_EQ(undo_label(), "Earlier change");
    // This accepted call raises the box to revision 2, which is what makes the explicit revision 1
    // two calls later a conflict. Swapping the two would change the result.
    EXPECT_TRUE(call("update_box_appearance", look("a", eighty_emoji, "#112233", "normal")).resolved);
    EXPECT_EQ(refusal("update_box_appearance", look("missing", "Ok", "#112233", "normal")), kNotFound);
    EXPECT_EQ(refusal("update_box_appearance", look("a", "Ok", "#112233", "normal", 1)), kRevisionConflict);
}

TEST_F(BoxAppearanceTest, ANewSizeIsCheckedWhereTheBoxStands) {
    struct Case {
        const char* name;
        // A plain function pointer takes lambdas that capture nothing, so the fixture is handed in
        // as a parameter. The layout helpers have to be public for these calls through a
        // BoxAppearanceTest reference to compile.
        void (*layout)(BoxAppearanceTest&);
        std::string size;
        std::string_view refusal;
    };
    const std::vector<Case> cases = {
        {"high at level 4",
         [](BoxAppearanceTest& t) {
             // Levels 0 to 3 are filled so that m rests on something at level 4. There a normal
             // box still fits, but a high one needs levels 4 and 5.
             for (int y = 0; y < 4; ++y) t.add_box("s" + std::to_string(y), 2, y, 2);
             t.add_box("m", 2, 4, 2);
         },
         "high", kStackTooHigh},
        {"wide at the last column", [](BoxAppearanceTest& t) { t.add_box("m", 9, 0, 2); }, "wide", kInvalidPosition},
        {"shelf box grows",
         [](BoxAppearanceTest& t) {
             // The box stands on a shelf at row 7; growing deep would add row 8.
             t.add_container("cab", "cabinet", 2, 7);
             t.add_box("m", 3, 1, 7);
         },
         "deep", kInvalidCabinetPlacement},
        {"carrying box grows",
         [](BoxAppearanceTest& t) {
             t.add_box("m", 2, 0, 2);
             t.add_box("top", 2, 1, 2);
         },
         "large", kBoxSupportsOthers},
        {"widened over one box",
         [](BoxAppearanceTest& t) {
             // Widening m covers columns 2 and 3 at level 1, and column 3 has nothing beneath it.
             t.add_box("under", 2, 0, 2);
             t.add_box("m", 2, 1, 2);
         },
         "wide", kInvalidSupport},
        {"widened across a wall",
         [](BoxAppearanceTest& t) {
             // A vertical wall at x 3 runs between columns 2 and 3, the two cells the widened box
             // would take.
             t.add_wall("w", 3, 2, 'v');
             t.add_box("m", 2, 0, 2);
         },
         "wide", kPlanIntersectsBox},
        {"widened onto a neighbour",
         [](BoxAppearanceTest& t) {
             t.add_box("n", 3, 0, 2);
             t.add_box("m", 2, 0, 2);
         },
         "wide", kPositionOccupied},
        {"widened into free space", [](BoxAppearanceTest& t) { t.add_box("m", 2, 0, 2); }, "wide", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases reuse ids such as m and cab, so the previous layout has to go before the next is
        // inserted. Boxes go first because they refer to folder_sources.
        exec("DELETE FROM boxes");
        exec("DELETE FROM folder_sources");
        exec("DELETE FROM cabinets");
        exec("DELETE FROM plan_segments WHERE room_id = 'plain'");
        c.layout(*this);
        auto reply = call("update_box_appearance", look("m", "Renamed", "#112233", c.size));
        // An empty refusal marks a case that must succeed.
        if (c.refusal.empty()) {
            EXPECT_TRUE(reply.resolved) << reply.json;
        } else {
            EXPECT_EQ(reply.json, c.refusal);
            EXPECT_EQ(one("SELECT size_preset || '|' || revision FROM boxes WHERE id = 'm'"), "normal|1");
        }
    }
}

TEST_F(BoxAppearanceTest, RenamingAndRecolouringNeverLookAtTheSurroundings) {
    add_container("cab", "cabinet", 2, 7);
    add_box("shelf", 3, 1, 7);
    add_box("low", 6, 0, 6);
    add_box("top", 6, 1, 6);
    // The sizes stay normal here. The same kind of box, on a shelf or carrying another, is refused
    // in the table above once its size changes.
    EXPECT_TRUE(call("update_box_appearance", look("shelf", "Shelf", "#112233", "normal")).resolved);
    EXPECT_TRUE(call("update_box_appearance", look("low", "Low", "#112233", "normal")).resolved);
}

}  // namespace
}  // namespace vantarel::testing
