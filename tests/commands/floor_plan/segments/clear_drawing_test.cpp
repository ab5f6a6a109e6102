// Clearing a world's whole floor-plan drawing, called as the interface calls it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/floor_plan/segments/segment_test_fixture.hpp"

namespace vantarel::commands {
namespace {

using testing::SegmentCommandTest;

using Listed = std::vector<std::pair<std::string, long long>>;

// Clears a world's drawing by naming the segments, lights and floor lines the caller believes are
// stored, each with its revision, and expects the clear to go through only when that selection
// matches the plan. Two helpers build the arguments, and the fixture stores a mixed drawing
// together with the lists that match it. Tests then change a list or the plan and expect the whole
// clear to be refused. Table counts taken before and after, joined into one string, show whether
// anything was lost.
std::string list(const Listed& elements) {
    std::string text = "[";
    for (const auto& [id, revision] : elements) {
        // The text starts as "[" with size 1, so a larger size means an element was already
        // written and a comma is due. An empty list comes out as "[]".
        if (text.size() > 1) text += ",";
        text += R"({"id":")" + id + R"(","revision":)" + std::to_string(revision) + "}";
    }
    return text + "]";
}
std::string clear_args(const std::string& room, const Listed& segments, const Listed& lights, const Listed& lines) {
    return R"({"roomId":")" + room + R"(","segments":)" + list(segments) + R"(,"lights":)" + list(lights) +
           R"(,"floorLines":)" + list(lines) + "}";
}

class ClearDrawingTest : public SegmentCommandTest {
protected:
    // A drawing with a locked door, a window, a light, a floor line, posters across the outer wall and a
    // shortcut mounted on the outer wall; every element at revision 1 except the light (2).
    void draw() {
        segment("wall", 2, 2, "horizontal");
        segment("door", 4, 2, "horizontal", "door", 2);
        segment("window", 8, 2, "vertical", "wall", 1, "room", ", is_window", ", 1");
        lock("door");
        boundary("north", 2, 2, -1, "horizontal");
        boundary("north", 3, 3, -1, "horizontal");
        poster("across", {"room:boundary:north:2", "wall"});
        poster("outer", {"room:boundary:north:3"});
        shortcut("mounted", "room:boundary:north:3");
        exec(
            "INSERT INTO plan_lights (id, room_id, grid_x, grid_z, revision, created_at, updated_at) "
            "VALUES ('light', 'room', 1, 1, 2, 1, 1)");
        exec(
            "INSERT INTO floor_lines (id, room_id, start_grid_x, start_grid_z, end_grid_x, end_grid_z, color, "
            "created_at, updated_at) VALUES ('line', 'room', 0, 0, 4, 0, '#2563EB', 1, 1)");
        // Another world's drawing, which a clear of "room" never touches.
        segment("elsewhere", 1, 1, "vertical", "wall", 1, "small");
    }
    // The selection that matches draw(). Outer-wall faces, posters, the lock and the other world's
    // segment are left out, as the caller names only drawn segments, lights and floor lines of the
    // world itself.
    const Listed segments{{"wall", 1}, {"door", 1}, {"window", 1}};
    const Listed lights{{"light", 2}};
    const Listed lines{{"line", 1}};

    // The counts cover all worlds, so a row lost from "small" would show up as well.
    std::string contents() {
        return count("plan_segments") + " segments, " + count("plan_lights") + " lights, " + count("floor_lines") +
               " lines, " + count("wall_posters") + " posters, " + count("door_locks") + " locks";
    }
};

TEST_F(ClearDrawingTest, RemovesTheDrawingAndKeepsTheOuterWall) {
    draw();
    const std::string before = contents();
    EXPECT_EQ(call("clear_floor_plan_drawing", clear_args("room", segments, lights, lines)).json, "null");
    EXPECT_EQ(rows("SELECT id FROM plan_segments WHERE room_id = 'room' ORDER BY id"),
              (std::vector<std::string>{"room:boundary:north:2", "room:boundary:north:3"}));
    EXPECT_EQ(count("plan_segments", "id = 'elsewhere'"), "1");
    // The poster "across" also has a face on an outer wall that stays, but its face on the drawn
    // wall takes the whole poster down. The poster "outer" hangs only on a kept face.
    EXPECT_EQ(rows("SELECT id FROM wall_posters"), std::vector<std::string>{"outer"});
    EXPECT_EQ(count("wall_poster_faces", "poster_id = 'across'"), "0");
    // This shortcut does not block the clear, because the outer face it is mounted on is not
    // removed.
    EXPECT_EQ(count("source_wall_posters", "id = 'mounted'"), "1");
    EXPECT_EQ(count("door_locks"), "0");
    EXPECT_EQ(count("plan_lights", "room_id = 'room'"), "0");
    EXPECT_EQ(count("floor_lines", "room_id = 'room'"), "0");
    // Three segments, the light, the line and the poster "across" make six tombstones.
    EXPECT_EQ(count("portable_workspace_outbox",
                    "tombstone = 1 AND entity_id IN ('wall', 'door', 'window', 'light', "
                    "'line', 'across')"),
              "6");
    EXPECT_EQ(undo_label(), "Clear floor-plan drawing");

    undo_last_change();
    EXPECT_EQ(contents(), before);
}

struct StaleCase {
    const char* what;
    Listed segments;
    Listed lights;
    Listed lines;
};

TEST_F(ClearDrawingTest, AnyDifferenceFromTheStoredPlanRefusesTheWholeClear) {
    draw();
    // Each case departs from the matching selection. The first one and the one with another
    // world's segment still name three segments, as many as are stored, so comparing the counts
    // alone would let them through.
    const StaleCase cases[] = {
        {"a segment named twice, another left out", {{"wall", 1}, {"wall", 1}, {"door", 1}}, lights, lines},
        {"a segment left out", {{"wall", 1}, {"door", 1}}, lights, lines},
        {"an outer-wall face named",
         {{"wall", 1}, {"door", 1}, {"window", 1}, {"room:boundary:north:2", 1}},
         lights,
         lines},
        {"another world's segment", {{"wall", 1}, {"door", 1}, {"elsewhere", 1}}, lights, lines},
        {"a light changed since", segments, {{"light", 1}}, lines},
        {"a line that is not there", segments, lights, {{"line", 1}, {"ghost", 1}}},
        {"a line left out", segments, lights, {}},
    };
    // Set once before the loop, because no case may change the plan or the undo entry for the next
    // one.
    remember_earlier_change();
    const std::string before = contents();
    for (const StaleCase& c : cases) {
        EXPECT_EQ(refusal("clear_floor_plan_drawing", clear_args("room", c.segments, c.lights, c.lines)),
                  testing::kClearSelection)
            << c.what;
        EXPECT_EQ(contents(), before) << c.what;
    }
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

TEST_F(ClearDrawingTest, AShortcutOnADrawnWallBlocksTheClear) {
    draw();
    // The shortcut from draw() sits on an outer face and blocks nothing. This one is on a segment
    // the clear would remove, and since the selection still matches the plan, it is the only
    // ground for a refusal.
    shortcut("on-wall", "window");
    remember_earlier_change();
    const std::string before = contents();
    EXPECT_EQ(refusal("clear_floor_plan_drawing", clear_args("room", segments, lights, lines)),
              testing::kWallHasShortcut);
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

TEST_F(ClearDrawingTest, AnEmptyDrawingClearsToNothingAndKeepsTheUndoEntry) {
    remember_earlier_change();
    // Three empty lists match a world without a drawing, so the call succeeds but leaves no undo
    // step of its own. The world still has to exist, as the last check shows.
    EXPECT_EQ(call("clear_floor_plan_drawing", clear_args("room", {}, {}, {})).json, "null");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    EXPECT_EQ(refusal("clear_floor_plan_drawing", clear_args("no-such-world", {}, {}, {})), testing::kNotFound);
}

TEST_F(ClearDrawingTest, TheSelectionIsCappedAtOneHundredThousandElements) {
    Listed many;
    many.reserve(100'000);
    // 60,000 segments and 40,000 lights add up to the cap, so the limit applies to the three lists
    // together and not to each one.
    for (int i = 0; i < 60'000; ++i) many.emplace_back("s" + std::to_string(i), 1);
    Listed more;
    for (int i = 0; i < 40'000; ++i) more.emplace_back("l" + std::to_string(i), 1);
    remember_earlier_change();
    // Exactly the cap passes the size test and reaches the world check.
    EXPECT_EQ(refusal("clear_floor_plan_drawing", clear_args("no-such-world", many, more, {})), testing::kNotFound);
    // One floor line makes 100,001. The world is missing here too, so getting the selection error
    // shows that the size is checked before the world is looked up.
    EXPECT_EQ(refusal("clear_floor_plan_drawing", clear_args("no-such-world", many, more, {{"x", 1}})),
              testing::kClearSelection);
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

}  // namespace
}  // namespace vantarel::commands
