/*
 * Checks the colouring of straight wall runs at two levels: the function that collects a run from
 * a list of candidate segments, and the two commands that recolour a run in the database. The
 * fixture tests draw segments into a world, send a command as JSON, then compare its answer with
 * the plan_segments rows. A drawn segment starts at revision 1 with #98A497 on both faces, so its
 * colours and revision together tell whether a command touched it. Refusals are checked the same
 * way, by finding the row or the undo label unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "commands/floor_plan/surfaces/straight_wall_run.hpp"
#include "surface_test_support.hpp"

namespace vantarel::testing {
namespace {

using records::PlanSegmentDto;
using records::PlanSegmentOrientation;

// Anything other than 'h' gives a vertical segment. The room is fixed, so the collector tests
// never mix worlds.
PlanSegmentDto segment(std::string id, int x, int z, char orientation, int span = 1) {
    PlanSegmentDto s;
    s.id = std::move(id);
    s.room_id = "plain";
    s.grid_x = x;
    s.grid_z = z;
    s.orientation = orientation == 'h' ? PlanSegmentOrientation::Horizontal : PlanSegmentOrientation::Vertical;
    s.span = span;
    return s;
}

// Lets runs be compared without regard to their order. Duplicates survive the sort, so an id
// reported twice still fails the comparison.
std::vector<std::string> sorted(auto ids) {
    std::vector<std::string> out(ids.begin(), ids.end());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(StraightWallRun, DoesNotDependOnTheOrderOfTheCandidates) {
    // A chain a-b-c-d reached from either end, listed forwards and backwards.
    std::vector<PlanSegmentDto> line = {segment("a", 1, 5, 'h'), segment("b", 2, 5, 'h', 2), segment("c", 4, 5, 'h'),
                                        segment("d", 5, 5, 'h'), segment("far", 7, 5, 'h')};
    // Segment b starts at 2 with span 2, so it ends at 4 where c starts; without its span the
    // chain would break there. d ends at 6 and "far" starts at 7, so that one stays out.
    const std::vector<std::string> chain = {"a", "b", "c", "d"};
    for (int reversed = 0; reversed < 2; ++reversed) {
        if (reversed) std::reverse(line.begin(), line.end());
        for (const char* start : {"a", "d"}) {
            SCOPED_TRACE(std::string(start) + (reversed ? " reversed" : " forwards"));
            // The lookup is repeated on each pass because the reversal moves the segments to other
            // positions. Both start ids are in the list, so the iterator can be dereferenced
            // without a check.
            const auto& first = *std::find_if(line.begin(), line.end(), [&](const auto& s) { return s.id == start; });
            EXPECT_EQ(sorted(commands::collect_straight_wall_run(first, line)), chain);
        }
    }
}

TEST(StraightWallRun, VerticalSegmentsRunAlongZ) {
    // Along z, a covers 3 to 4 and b covers 4 to 5, so they touch; c starts at 6, one cell past
    // the end of b.
    const std::vector<PlanSegmentDto> line = {segment("a", 5, 3, 'v'), segment("b", 5, 4, 'v'),
                                              segment("c", 5, 6, 'v')};
    EXPECT_EQ(sorted(commands::collect_straight_wall_run(line[0], line)), (std::vector<std::string>{"a", "b"}));
}

// The layouts are drawn in a world of their own; the run of the first segment is coloured and the
// segments that took the colour are compared with the expected run.
struct RunCase {
    const char* name;
    // The first segment is the one whose id is sent to the command, so its position in the list
    // matters.
    std::vector<DrawnSegment> layout;
    // Has to be written in sorted order, because it is compared with sorted ids.
    std::vector<std::string> run;
};

class WallColorTest : public SurfaceTest {
protected:
    WallColorTest() { add_world("plain"); }

    // The defaults are two different colours, so a command that swapped the faces would be
    // noticed.
    std::string paint(const std::string& id, std::string negative = "#112233", std::string positive = "#445566") {
        return "{\"id\":" + json_text(id) + ",\"negativeColor\":" + json_text(negative) +
               ",\"positiveColor\":" + json_text(positive) + "}";
    }
};

TEST_F(WallColorTest, ColoursExactlyTheJoinedSegmentsOfTheLine) {
    // The fields are id, x and z, then orientation, kind and span; left out, they mean a
    // horizontal wall one cell long. In the door case the door covers 2 to 4, the window 4 to 5
    // and w2 starts at 5, so all four pieces touch end to end.
    const std::vector<RunCase> cases = {
        {"a segment alone", {{"a", 3, 5}}, {"a"}},
        {"touching ends join", {{"a", 3, 5}, {"b", 4, 5}}, {"a", "b"}},
        {"a gap of one cell ends the run", {{"a", 3, 5}, {"b", 5, 5}}, {"a"}},
        {"overlapping segments join", {{"a", 3, 5, 'h', "wall", 2}, {"b", 4, 5}}, {"a", "b"}},
        {"a door and a window belong to the wall",
         {{"w1", 1, 5}, {"door", 2, 5, 'h', "door", 2}, {"win", 4, 5, 'h', "window"}, {"w2", 5, 5}},
         {"door", "w1", "w2", "win"}},
        {"the run reaches both ways from the middle",
         {{"m", 3, 5}, {"l", 2, 5}, {"r", 4, 5}, {"rr", 5, 5}},
         {"l", "m", "r", "rr"}},
        {"a corner keeps the perpendicular wall", {{"a", 3, 5}, {"up", 4, 4, 'v'}, {"down", 4, 5, 'v'}}, {"a"}},
        {"the neighbouring parallel line is another wall", {{"a", 3, 5}, {"b", 4, 6}, {"c", 4, 4}}, {"a"}},
        {"an outer-wall face never joins", {{"a", 3, 5}, {"face", 4, 5, 'h', "wall", 1, "north"}}, {"a"}},
        {"vertical walls run along z", {{"a", 6, 2, 'v'}, {"b", 6, 3, 'v', "door", 2}, {"c", 6, 6, 'v'}}, {"a", "b"}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse ids such as "a", so the segments of the previous case have to go first.
        exec("DELETE FROM plan_segments WHERE room_id = 'plain'");
        for (const DrawnSegment& s : c.layout) draw("plain", s);

        const auto answered = ok("update_straight_wall_colors", paint(c.layout.front().id));
        std::vector<std::string> ids;
        for (const auto& record : answered.root().as_array()) ids.emplace_back(record.find("id")->as_string());
        EXPECT_EQ(sorted(ids), c.run);
        // Revision 2 means exactly one write per segment: a run that visited a segment twice would
        // leave it at 3 and drop it from this list.
        EXPECT_EQ(sorted(rows("SELECT id FROM plan_segments WHERE room_id = 'plain' AND negative_color = '#112233' "
                              "AND positive_color = '#445566' AND revision = 2")),
                  c.run);
        // Accounts for the rows outside the run. In the corner case three segments are drawn and
        // one is coloured, so two must still have their first colours and revision.
        EXPECT_EQ(one("SELECT COUNT(*) FROM plan_segments WHERE room_id = 'plain' AND revision = 1 "
                      "AND negative_color = '#98A497' AND positive_color = '#98A497'"),
                  std::to_string(c.layout.size() - c.run.size()));
    }
}

TEST_F(WallColorTest, ARunStaysInsideItsWorld) {
    add_world("next");
    draw("plain", {"a", 3, 5});
    // In the same world b would touch the end of a at x = 4 and join its run; the room alone keeps
    // them apart.
    draw("next", {"b", 4, 5});
    ok("update_straight_wall_colors", paint("a"));
    // The expected text is the untouched colour #98A497 followed directly by revision 1.
    EXPECT_EQ(one("SELECT negative_color || revision FROM plan_segments WHERE id = 'b'"), "#98A4971");
}

TEST_F(WallColorTest, OneFaceChangesOnlyThatFaceAndAnswersTheStoredRecords) {
    draw("plain", {"a", 3, 5});
    draw("plain", {"b", 4, 5});
    const std::string answered =
        answer("update_straight_wall_color", R"({"id":"b","side":"positive","color":"#a1b2c3"})");
    EXPECT_EQ(answered,
              R"([{"id":"a","roomId":"plain","gridX":3,"gridZ":5,"orientation":"horizontal","kind":"wall","span":1,)"
              R"("color":"#98A497","negativeColor":"#98A497","positiveColor":"#A1B2C3","label":null,"revision":2},)"
              R"({"id":"b","roomId":"plain","gridX":4,"gridZ":5,"orientation":"horizontal","kind":"wall","span":1,)"
              R"("color":"#98A497","negativeColor":"#98A497","positiveColor":"#A1B2C3","label":null,"revision":2}])");
    EXPECT_NE(one("SELECT updated_at FROM plan_segments WHERE id = 'a'"), "1");

    ok("update_straight_wall_color", R"({"id":"a","side":"negative","color":"#0F0F0F"})");
    // Each row is read as color, negative, positive and revision. The second command starts from a
    // and sets the other face, so the positive colour of the first one survives and both rows
    // reach revision 3.
    EXPECT_EQ(rows("SELECT color || negative_color || positive_color || revision FROM plan_segments "
                   "WHERE room_id = 'plain' ORDER BY id"),
              (std::vector<std::string>{"#98A497#0F0F0F#A1B2C33", "#98A497#0F0F0F#A1B2C33"}));
}

TEST_F(WallColorTest, AWindowStaysAWindowAndADoorKeepsItsDestination) {
    add_world("elsewhere");
    draw("plain", {"door", 2, 5, 'h', "door", 2});
    draw("plain", {"win", 4, 5, 'h', "window"});
    exec("UPDATE plan_segments SET portal_target_room_id = 'elsewhere' WHERE id = 'door'");
    const auto answered = ok("update_straight_wall_colors", paint("win"));
    // Stops the test here if the run is not the two segments, since the indexing below depends on
    // it.
    ASSERT_EQ(answered.root().size(), 2u);
    const auto& door = answered.root().as_array()[0];
    const auto& window = answered.root().as_array()[1];
    EXPECT_EQ(door.find("kind")->as_string(), "door");
    EXPECT_EQ(door.find("portalTargetRoomId")->as_string(), "elsewhere");
    EXPECT_EQ(window.find("kind")->as_string(), "window");
    // A null pointer means the key is absent from the record, not that it is present with a null
    // value.
    EXPECT_EQ(window.find("worldUri"), nullptr);
}

TEST_F(WallColorTest, ColoursAreValidatedFirstAndStoredInUpperCase) {
    draw("plain", {"a", 3, 5});
    // In turn: one digit short, seven characters without the #, one digit too many, a letter that
    // is not hexadecimal, a leading space, and nothing at all.
    for (const char* bad : {"#A1B2C", "A1B2C3D", "#A1B2C3F", "#G1B2C3", " #A1B2C3", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(refusal("update_straight_wall_color",
                          "{\"id\":\"a\",\"side\":\"negative\",\"color\":" + json_text(bad) + "}"),
                  kInvalidColor);
        // The negative colour is checked before the positive one, and both before the segment.
        EXPECT_EQ(refusal("update_straight_wall_colors", paint("a", bad, "#zzzzzz")), kInvalidColor);
        EXPECT_EQ(refusal("update_straight_wall_colors", paint("no-such-segment", "#112233", bad)), kInvalidColor);
    }
    // None of the eighteen refusals above may have written to the segment.
    EXPECT_EQ(one("SELECT revision FROM plan_segments WHERE id = 'a'"), "1");
    ok("update_straight_wall_colors", paint("a", "#abcdef", "#0a0b0c"));
    EXPECT_EQ(one("SELECT negative_color || positive_color FROM plan_segments WHERE id = 'a'"), "#ABCDEF#0A0B0C");
}

TEST_F(WallColorTest, AMissingSegmentOrAnOuterWallFaceIsNotFound) {
    const std::string face = world_id() + ":boundary:north:3";
    // The row does exist, so the not-found answer below comes from its being an outer-wall face
    // rather than from a failed lookup.
    draw(world_id(), {face, 3, -1, 'h', "wall", 1, "north"});
    EXPECT_EQ(refusal("update_straight_wall_color", R"({"id":"gone","side":"negative","color":"#112233"})"),
              kPlanElementNotFound);
    EXPECT_EQ(refusal("update_straight_wall_colors", paint(face)), kPlanElementNotFound);
    EXPECT_EQ(one("SELECT revision FROM plan_segments WHERE id = '" + face + "'"), "1");
}

TEST_F(WallColorTest, EveryColouringIsTheUndoEntryEvenWhenNothingLooksDifferent) {
    draw("plain", {"a", 3, 5});
    seed_undo_entry();
    // One request fails on the segment and the other on the side; neither may replace the seeded
    // entry.
    refusal("update_straight_wall_color", R"({"id":"gone","side":"negative","color":"#112233"})");
    refusal("update_straight_wall_color", R"({"id":"a","side":"middle","color":"#112233"})");
    EXPECT_EQ(undo_label(), "Earlier change");

    ok("update_straight_wall_color", R"({"id":"a","side":"negative","color":"#112233"})");
    EXPECT_EQ(undo_label(), "Change wall color");
    ok("update_straight_wall_colors", paint("a"));
    EXPECT_EQ(undo_label(), "Change wall colors");
    // The same colours again still raise the revision and replace the entry.
    ok("update_straight_wall_color", R"({"id":"a","side":"positive","color":"#445566"})");
    EXPECT_EQ(undo_label(), "Change wall color");
    // Three accepted commands take the revision from 1 to 4, although the last one sets a colour
    // the face already had.
    EXPECT_EQ(one("SELECT revision FROM plan_segments WHERE id = 'a'"), "4");
}

TEST_F(WallColorTest, AnUnknownSideIsRejectedBeforeTheBody) {
    draw("plain", {"a", 3, 5});
    // The segment and the colour are both valid, so the side is the one thing left to object to,
    // and the message has to name it.
    const std::string rejected =
        refusal("update_straight_wall_color", R"({"id":"a","side":"middle","color":"#112233"})");
    EXPECT_NE(rejected.find("side"), std::string::npos) << rejected;
    EXPECT_EQ(rejected.front(), '"') << "an argument rejection is plain text";
}

}  // namespace
}  // namespace vantarel::testing
