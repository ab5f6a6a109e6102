// The arrival pose and the player pose through the dispatcher: the grid check both share, the stored
// values against the presented ones, and what each does (or leaves alone) of the revision, the undo
// step and the synchronisation outbox.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dispatch/state_objects.hpp"
#include "support/command_test_support.hpp"

namespace vantarel::commands {
namespace {

// Refusals are compared as whole strings, so a change to the code, the wording, the field order or
// the `retryable` flag fails these tests. Only the conflict is marked retryable.
constexpr const char* kInvalidPosition =
    R"({"code":"validation","message":"This position is outside the room grid.","retryable":false})";
constexpr const char* kRevisionConflict =
    R"({"code":"conflict","message":"This item changed in the meantime. Try again.","retryable":true})";
constexpr const char* kNotFound = R"({"code":"not_found","message":"This object no longer exists.","retryable":false})";
// Every test starts from the same world: 30 wide and 12 deep at revision 4. With the grid centred
// on the origin, x may run from -15 to 15 and z from -6 to 6.
class WorldPoseTest : public testing::CommandTest {
protected:
    WorldPoseTest() {
        exec(
            "INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, revision, created_at, updated_at) "
            "VALUES ('w', 'Wide', 3, 30, 12, 4, 1, 1)");
        // Starts the outbox empty, so that rows counted later come from the command under test and
        // not from the set-up.
        exec("DELETE FROM portable_workspace_outbox");
    }
    // Leaves the JSON object open: `entry` adds the revision and closes it, `player` just closes
    // it. Coordinates are passed as text so that a test controls the exact spelling of the number.
    static std::string pose(const std::string& x, const std::string& z, const std::string& yaw,
                            const std::string& world = "w") {
        return "{\"roomId\":\"" + world + "\",\"x\":" + x + ",\"z\":" + z + ",\"yaw\":" + yaw;
    }
    static std::string entry(const std::string& x, const std::string& z, const std::string& yaw, long long revision,
                             const std::string& world = "w") {
        return pose(x, z, yaw, world) + ",\"revision\":" + std::to_string(revision) + "}";
    }
    static std::string player(const std::string& x, const std::string& z, const std::string& yaw,
                              const std::string& world = "w") {
        return pose(x, z, yaw, world) + "}";
    }
    // Folds the pose and the revision into one string, such as `15.0 -6.0 1000.0 r5`, so one
    // comparison also shows whether the revision moved. `prefix` is spliced into column names and
    // must be `entry` or `player`.
    std::string stored(const std::string& prefix) {
        return one("SELECT " + prefix + "_x || ' ' || " + prefix + "_z || ' ' || " + prefix +
                   "_yaw || ' r' || revision FROM rooms WHERE id = 'w'");
    }
    std::string outbox() { return one("SELECT COUNT(*) FROM portable_workspace_outbox WHERE entity_id = 'w'"); }
};

TEST_F(WorldPoseTest, TheArrivalIsStoredAsSentAndPresentedInsideTheGrid) {
    // Both coordinates lie exactly on the border, which counts as inside. Half a cell is taken off
    // for display only: 15 becomes 14.5 and -6 becomes -5.5, while the row keeps what was sent.
    const json::Document world = ok("set_world_entry_pose", entry("15", "-6", "1000", 4));
    EXPECT_EQ(stored("entry"), "15.0 -6.0 1000.0 r5");
    // Shown at the outermost cell centres; the yaw is never wrapped.
    EXPECT_EQ(world.root().find("entryX")->to_f64(), 14.5);
    EXPECT_EQ(world.root().find("entryZ")->to_f64(), -5.5);
    EXPECT_EQ(world.root().find("entryYaw")->to_f64(), 1000.0);
    EXPECT_EQ(world.root().find("revision")->to_f64(), 5.0);
    EXPECT_EQ(world.root().find("id")->as_string(), "w");
    EXPECT_EQ(undo_label(), "Set world arrival");
    EXPECT_EQ(outbox(), "1");
}

TEST_F(WorldPoseTest, BothCommandsRefuseAPoseOffTheGrid) {
    // Puts a known step on the undo stack; finding its label again at the end shows that the
    // refused commands recorded nothing of their own.
    seed_undo_entry();
    // Non-finite numbers cannot arrive: the argument text refuses numbers beyond the double range.
    const char* off_grid[][3] = {
        {"15.0001", "0", "0"},
        {"-15.0001", "0", "0"},
        {"0", "6.0001", "0"},
        {"0", "-6.5", "0"},
    };
    for (const auto& p : off_grid) {
        SCOPED_TRACE(std::string(p[0]) + " " + p[1] + " " + p[2]);
        // Revision 4 is the current one, so the position is the only reason left to refuse.
        EXPECT_EQ(refusal("set_world_entry_pose", entry(p[0], p[1], p[2], 4)), kInvalidPosition);
        EXPECT_EQ(refusal("save_player_pose", player(p[0], p[1], p[2])), kInvalidPosition);
    }
    // These are the column defaults, as the fixture's insert names no pose. Their z of 10 lies
    // beyond the border at 6 because the defaults never went through the command's check.
    EXPECT_EQ(stored("entry"), "0.0 10.0 0.0 r4");
    EXPECT_EQ(stored("player"), "0.0 10.0 0.0 r4");
    EXPECT_EQ(undo_label(), "Earlier change");
}

TEST_F(WorldPoseTest, AStaleRevisionIsRefusedAfterThePoseCheck) {
    seed_undo_entry();
    EXPECT_EQ(refusal("set_world_entry_pose", entry("1", "1", "0", 3)), kRevisionConflict);
    // Wrong on both counts, stale revision and x outside the grid: the answer names the position,
    // which fixes the order of the two checks.
    EXPECT_EQ(refusal("set_world_entry_pose", entry("99", "1", "0", 3)), kInvalidPosition);
    EXPECT_EQ(stored("entry"), "0.0 10.0 0.0 r4");
    EXPECT_EQ(undo_label(), "Earlier change");
}

TEST_F(WorldPoseTest, StoringTheSameArrivalRaisesTheRevisionButPublishesNothing) {
    ok("set_world_entry_pose", entry("0", "6", "0", 4));
    // The first save changed the pose and so queued a row. Without clearing it, the count below
    // could not tell whether the identical second save published anything.
    exec("DELETE FROM portable_workspace_outbox");
    ok("set_world_entry_pose", entry("0", "6", "0", 5));
    EXPECT_EQ(stored("entry"), "0.0 6.0 0.0 r6");
    EXPECT_EQ(outbox(), "0");
}

TEST_F(WorldPoseTest, ThePlayerPoseLeavesRevisionUndoAndOutboxAlone) {
    seed_undo_entry();
    // The command takes no revision, so the same arguments can be sent again and again without a
    // conflict. It answers `null` instead of the world.
    for (int step = 0; step < 3; ++step) EXPECT_EQ(answer("save_player_pose", player("-15", "6", "-720")), "null");
    EXPECT_EQ(stored("player"), "-15.0 6.0 -720.0 r4");
    EXPECT_EQ(undo_label(), "Earlier change");
    EXPECT_EQ(outbox(), "0");
    // The revision read before the saves is still good for an arrival edit.
    ok("set_world_entry_pose", entry("2", "2", "0", 4));

    // The edit above raised the revision from 4 to 5. This one is sent for its answer, where the
    // player pose saved at -15 and 6 is drawn in by half a cell, as the arrival is, and the yaw
    // stays at -720.
    const json::Document world = ok("set_world_entry_pose", entry("2", "2", "0", 5));
    EXPECT_EQ(world.root().find("playerX")->to_f64(), -14.5);
    EXPECT_EQ(world.root().find("playerZ")->to_f64(), 5.5);
    EXPECT_EQ(world.root().find("playerYaw")->to_f64(), -720.0);
}

TEST_F(WorldPoseTest, AnUnknownWorldIsNotFound) {
    EXPECT_EQ(refusal("set_world_entry_pose", entry("0", "0", "0", 1, "nowhere")), kNotFound);
    EXPECT_EQ(refusal("save_player_pose", player("0", "0", "0", "nowhere")), kNotFound);
}

TEST_F(WorldPoseTest, BothAreRefusedBesideAnInternetWorld) {
    show_internet_world();
    // Pose and revision are both valid here, so the refusal can only come from the internet world
    // being shown.
    EXPECT_EQ(refusal("set_world_entry_pose", entry("0", "0", "0", 4)), testing::kLocalAccessBlocked);
    EXPECT_EQ(refusal("save_player_pose", player("0", "0", "0")), testing::kLocalAccessBlocked);
    EXPECT_EQ(stored("player"), "0.0 10.0 0.0 r4");
}

}  // namespace
}  // namespace vantarel::commands
