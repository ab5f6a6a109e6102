// Placing, moving and erasing ceiling lights, called as the interface calls them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/floor_plan/elements/element_test_support.hpp"

namespace vantarel::commands {
namespace {

using testing::ElementCommandTest;
using testing::id_revision_args;

// The room id goes into the JSON as it is, so it must not need escaping.
std::string add_args(const std::string& room, long long x, long long z) {
    return R"({"roomId":")" + room + R"(","gridX":)" + std::to_string(x) + R"(,"gridZ":)" + std::to_string(z) + "}";
}
std::string move_args(const std::string& id, long long x, long long z, long long revision) {
    return R"({"id":")" + id + R"(","gridX":)" + std::to_string(x) + R"(,"gridZ":)" + std::to_string(z) +
           R"(,"revision":)" + std::to_string(revision) + "}";
}

class CeilingLightTest : public ElementCommandTest {
protected:
    // "x,z rN" of a stored light.
    std::string light_at(const std::string& id) {
        // Position and revision in one text, so one comparison covers both: a light moved to 20,0
        // at revision 3 reads "20,0 r3".
        return one("SELECT grid_x || ',' || grid_z || ' r' || revision FROM plan_lights WHERE id = '" + id + "'");
    }
};

TEST_F(CeilingLightTest, AddsALightOnTheFarCornerOfTheGrid) {
    std::string id;
    // 20,20 is the last point inside this world: 21 is refused on either axis in the next test.
    EXPECT_EQ(answer_with_new_id("add_plan_light", add_args("room", 20, 20), &id),
              R"({"id":"NEW","roomId":"room","gridX":20,"gridZ":20,"revision":1})");
    // created_at > 1 tells a real timestamp from the 1 that the fixture's own inserts write. The
    // bracket yields 1 when it holds, which is the last figure of the expected text.
    EXPECT_EQ(one("SELECT room_id || ' ' || grid_x || ',' || grid_z || ' r' || revision || ' ' || "
                  "(created_at = updated_at AND created_at > 1) FROM plan_lights WHERE id = '" +
                  id + "'"),
              "room 20,20 r1 1");
    EXPECT_EQ(count("portable_workspace_outbox", "entity_kind = 'light' AND entity_id = '" + id + "'"), "1");
    EXPECT_EQ(undo_label(), "Add ceiling light");

    undo_last_change();
    EXPECT_EQ(count("plan_lights", "room_id = 'room'"), "0");
}

TEST_F(CeilingLightTest, RefusesPointsOffTheGridAndWritesNothing) {
    remember_earlier_change();
    // Each pair is off the grid on one axis and one side, so a missing bound shows up by itself.
    const std::pair<long long, long long> outside[] = {{21, 0}, {-1, 0}, {0, 21}, {0, -1}};
    for (const auto& [x, z] : outside) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(z));
        EXPECT_EQ(refusal("add_plan_light", add_args("room", x, z)), testing::kInvalidPosition);
    }
    // The world's own size counts: 20 is outside the 10 by 10 world.
    EXPECT_EQ(refusal("add_plan_light", add_args("small", 20, 0)), testing::kInvalidPosition);
    // The upper bound is inclusive here as well: 10 is accepted in the 10 by 10 world.
    EXPECT_EQ(answer("add_plan_light", add_args("small", 10, 0)).find(R"("gridX":10)") != std::string::npos, true);
    EXPECT_EQ(count("plan_lights", "room_id = 'room'"), "0");
}

TEST_F(CeilingLightTest, AWorldTakesFourteenLightsAndNoMore) {
    // Thirteen lights go straight into the table at 0,0 to 12,0 and the fourteenth goes through
    // the command, which proves that the last free place can still be used.
    for (int i = 0; i < 13; ++i) light("l" + std::to_string(i), i, 0);
    answer("add_plan_light", add_args("room", 0, 5));
    // Set after the fourteenth light, since adding that one leaves an undo entry of its own; from
    // here the label may not change.
    remember_earlier_change();
    EXPECT_EQ(refusal("add_plan_light", add_args("room", 0, 6)), testing::kLightLimitReached);
    // The limit is counted before the point: an occupied point still reports the limit.
    EXPECT_EQ(refusal("add_plan_light", add_args("room", 0, 0)), testing::kLightLimitReached);
    EXPECT_EQ(count("plan_lights", "room_id = 'room'"), "14");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    // Another world's lights do not count.
    answer("add_plan_light", add_args("small", 0, 0));
}

TEST_F(CeilingLightTest, OnePointHoldsOneLight) {
    light("first", 3, 4);
    remember_earlier_change();
    EXPECT_EQ(refusal("add_plan_light", add_args("room", 3, 4)), testing::kOccupied);
    EXPECT_EQ(count("plan_lights", "room_id = 'room'"), "1");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    // Walls and floor lines on the same point are no obstacle, nor is another world's light there.
    segment("wall", 3, 4, "horizontal");
    light("elsewhere", 5, 5, "small");
    answer("add_plan_light", add_args("room", 5, 5));
}

TEST_F(CeilingLightTest, AWorldThatIsNotThereIsDamagedDataBeforeAnyBoundsTest) {
    // The point is off the grid too, so the answer shows which test comes first. With no world to
    // read, there is no size to check the point against.
    EXPECT_EQ(refusal("add_plan_light", add_args("gone", -1, 0)), testing::kCorruptData);
    EXPECT_EQ(count("plan_lights", "room_id = 'gone'"), "0");
}

TEST_F(CeilingLightTest, RefusesCoordinatesThatAreNotThirtyTwoBitIntegers) {
    remember_earlier_change();
    refusal("add_plan_light", R"({"roomId":"room","gridX":1.5,"gridZ":0})");
    // 2147483648 is one more than the largest signed 32-bit integer. The exact refusal is left
    // open in this test; what matters is that nothing is written and the undo label stays.
    refusal("add_plan_light", R"({"roomId":"room","gridX":2147483648,"gridZ":0})");
    refusal("move_plan_light", R"({"id":"x","gridX":1,"gridZ":1})");
    EXPECT_EQ(count("plan_lights", "room_id = 'room'"), "0");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

TEST_F(CeilingLightTest, MovesKeepTheIdAndWorldAndRaiseTheRevision) {
    // Starts at revision 2 with updated_at 1, so revision 3 and a later timestamp cannot be
    // mistaken for the values of an untouched row.
    light("lamp", 3, 4, "room", 2);
    EXPECT_EQ(answer("move_plan_light", move_args("lamp", 20, 0, 2)),
              R"({"id":"lamp","roomId":"room","gridX":20,"gridZ":0,"revision":3})");
    EXPECT_EQ(light_at("lamp"), "20,0 r3");
    EXPECT_EQ(one("SELECT updated_at > 1 FROM plan_lights WHERE id = 'lamp'"), "1");
    EXPECT_EQ(undo_label(), "Move ceiling light");
    // Onto its own point: not refused, and the revision still rises.
    EXPECT_EQ(answer("move_plan_light", move_args("lamp", 20, 0, 3)),
              R"({"id":"lamp","roomId":"room","gridX":20,"gridZ":0,"revision":4})");

    undo_last_change();
    // Undoes the move onto the same point: the position is unchanged, but the revision falls from
    // 4 to 3, so that move had an undo entry of its own.
    EXPECT_EQ(light_at("lamp"), "20,0 r3");
}

TEST_F(CeilingLightTest, MoveRefusals) {
    light("lamp", 3, 4);
    light("other", 6, 6);
    light("small-lamp", 1, 1, "small");
    remember_earlier_change();
    struct Case {
        const char* id;
        long long x;
        long long z;
        long long revision;
        const char* error;
    };
    // lamp stays at 3,4 with revision 1 throughout, because a refused move changes nothing; the
    // cases therefore do not depend on their order.
    const Case cases[] = {
        {"lamp", 6, 6, 1, testing::kOccupied},
        {"lamp", 21, 0, 1, testing::kInvalidPosition},
        {"lamp", 0, -1, 1, testing::kInvalidPosition},
        {"small-lamp", 11, 1, 1, testing::kInvalidPosition},  // against the light's own world
        {"lamp", 5, 5, 2, testing::kRevisionConflict},
        {"lamp", 99, 99, 2, testing::kRevisionConflict},  // the revision before the bounds
        {"gone", 5, 5, 1, testing::kElementNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " to " + std::to_string(c.x) + "," + std::to_string(c.z));
        EXPECT_EQ(refusal("move_plan_light", move_args(c.id, c.x, c.z, c.revision)), c.error);
    }
    EXPECT_EQ(light_at("lamp"), "3,4 r1");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    // A light in another world on the same point is no obstacle.
    answer("move_plan_light", move_args("lamp", 1, 1, 1));
}

TEST_F(CeilingLightTest, RemovesByIdAndRevision) {
    light("lamp", 3, 4, "room", 2);
    remember_earlier_change();
    EXPECT_EQ(refusal("remove_plan_light", id_revision_args("lamp", 1)), testing::kRevisionConflict);
    EXPECT_EQ(light_at("lamp"), "3,4 r2");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);

    EXPECT_EQ(answer("remove_plan_light", id_revision_args("lamp", 2)), "null");
    EXPECT_EQ(count("plan_lights", "id = 'lamp'"), "0");
    EXPECT_EQ(undo_label(), "Erase ceiling light");
    // With the row gone there is no revision left to compare, so the repeat is reported as not
    // found and must leave the undo label alone.
    EXPECT_EQ(refusal("remove_plan_light", id_revision_args("lamp", 2)), testing::kElementNotFound);
    EXPECT_EQ(undo_label(), "Erase ceiling light");

    undo_last_change();
    // Undo puts the row back with its old revision 2 and does not count as a further edit.
    EXPECT_EQ(light_at("lamp"), "3,4 r2");
}

}  // namespace
}  // namespace vantarel::commands
