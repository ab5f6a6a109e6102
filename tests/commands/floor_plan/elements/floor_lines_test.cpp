// Drawing and erasing floor lines, called as the interface calls it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/floor_plan/elements/element_test_support.hpp"

namespace vantarel::commands {
namespace {

using testing::ElementCommandTest;
using testing::id_revision_args;

// The default colour is in lower case, so tests that do not name one also pass through the
// upper-casing. Room and colour go in as they are, so they must not need escaping.
std::string line_args(const std::string& room, long long sx, long long sz, long long ex, long long ez,
                      const std::string& color = "#a1b2c3") {
    return R"({"roomId":")" + room + R"(","startGridX":)" + std::to_string(sx) + R"(,"startGridZ":)" +
           std::to_string(sz) + R"(,"endGridX":)" + std::to_string(ex) + R"(,"endGridZ":)" + std::to_string(ez) +
           R"(,"color":")" + color + R"("})";
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class FloorLineTest : public ElementCommandTest {};

TEST_F(FloorLineTest, DrawsTheFullDiagonalWithTheColourUpperCased) {
    std::string id;
    EXPECT_EQ(answer_with_new_id("add_floor_line", line_args("room", 20, 20, 0, 0), &id),
              R"({"id":"NEW","roomId":"room","startGridX":20,"startGridZ":20,"endGridX":0,"endGridZ":0,)"
              R"("color":"#A1B2C3","revision":1})");
    // Start and end must be stored as drawn: 20,20 comes before 0,0, so sorting or swapping the
    // ends would fail here.
    EXPECT_EQ(
        one("SELECT start_grid_x || ',' || start_grid_z || '-' || end_grid_x || ',' || end_grid_z || ' ' || color "
            "|| ' r' || revision || ' ' || (created_at = updated_at AND created_at > 1) FROM floor_lines "
            "WHERE id = '" +
            id + "'"),
        "20,20-0,0 #A1B2C3 r1 1");
    EXPECT_EQ(count("portable_workspace_outbox", "entity_kind = 'floor_line' AND entity_id = '" + id + "'"), "1");
    EXPECT_EQ(undo_label(), "Draw floor line");

    undo_last_change();
    EXPECT_EQ(count("floor_lines", "room_id = 'room'"), "0");
}

TEST_F(FloorLineTest, RefusesEndsOffTheGridAndLinesOfNoLength) {
    remember_earlier_change();
    struct Case {
        long long sx, sz, ex, ez;
        const char* color;
    };
    // The first four cases each push a different one of the four coordinates off the grid. 7,7 to
    // 7,7 lies inside but has no length, and gets the same refusal as a bad point.
    const Case cases[] = {
        {-1, 0, 5, 5, "#A1B2C3"},
        {0, 0, 21, 5, "#A1B2C3"},
        {0, -1, 5, 5, "#A1B2C3"},
        {0, 0, 5, 21, "#A1B2C3"},
        {7, 7, 7, 7, "#A1B2C3"},
        // Bounds come before the colour.
        {0, 0, 21, 5, "nope"},
        {3, 3, 3, 3, "nope"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(line_args("room", c.sx, c.sz, c.ex, c.ez, c.color));
        EXPECT_EQ(refusal("add_floor_line", line_args("room", c.sx, c.sz, c.ex, c.ez, c.color)),
                  testing::kInvalidPosition);
    }
    // The world's own size counts.
    EXPECT_EQ(refusal("add_floor_line", line_args("small", 0, 0, 11, 0)), testing::kInvalidPosition);
    EXPECT_EQ(count("floor_lines"), "0");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

TEST_F(FloorLineTest, RefusesColoursThatAreNotHashAndSixHexDigits) {
    remember_earlier_change();
    // Each text breaks the format in one way: no hash, five digits, eight digits, letters beyond
    // F, nothing at all. The line from 0,0 to 1,0 is valid, so the colour is the sole reason for
    // the refusal.
    for (const char* color : {"a1b2c3", "#a1b2c", "#a1b2c3ff", "#GGGGGG", ""}) {
        SCOPED_TRACE(color);
        EXPECT_EQ(refusal("add_floor_line", line_args("room", 0, 0, 1, 0, color)), testing::kInvalidColor);
    }
    EXPECT_EQ(count("floor_lines"), "0");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

TEST_F(FloorLineTest, IdenticalLinesCoexistAcrossWallsAndLights) {
    segment("wall", 2, 2, "horizontal");
    light("lamp", 2, 2);
    std::string first;
    std::string second;
    answer_with_new_id("add_floor_line", line_args("room", 2, 0, 2, 5), &first);
    answer_with_new_id("add_floor_line", line_args("room", 2, 0, 2, 5), &second);
    EXPECT_NE(first, second);
    // If both lines get the same created_at, the id decides the order, so this also relies on the
    // later id sorting after the earlier one.
    EXPECT_EQ(rows("SELECT id FROM floor_lines WHERE room_id = 'room' ORDER BY created_at, id"),
              (std::vector<std::string>{first, second}));
}

TEST_F(FloorLineTest, AWorldThatIsNotThereIsDamagedData) {
    // World, start point and colour are all wrong at once; the missing world is the one reported.
    EXPECT_EQ(refusal("add_floor_line", line_args("gone", -1, 0, 1, 1, "x")), testing::kCorruptData);
    EXPECT_EQ(count("floor_lines"), "0");
}

TEST_F(FloorLineTest, RemovesByIdAndRevision) {
    // Starting at revision 2 makes the refused value 1 an outdated one, and lets the check after
    // the undo tell the restored row from a newly made one at revision 1.
    floor_line("line", 2);
    remember_earlier_change();
    EXPECT_EQ(refusal("remove_floor_line", id_revision_args("line", 1)), testing::kRevisionConflict);
    EXPECT_EQ(count("floor_lines", "id = 'line'"), "1");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);

    EXPECT_EQ(answer("remove_floor_line", id_revision_args("line", 2)), "null");
    EXPECT_EQ(count("floor_lines", "id = 'line'"), "0");
    EXPECT_EQ(undo_label(), "Erase floor line");
    EXPECT_EQ(refusal("remove_floor_line", id_revision_args("line", 2)), testing::kElementNotFound);

    undo_last_change();
    EXPECT_EQ(one("SELECT revision FROM floor_lines WHERE id = 'line'"), "2");
}

}  // namespace
}  // namespace vantarel::commands
