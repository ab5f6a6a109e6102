// The one undo step as the interface asks for it and takes it.

#include <gtest/gtest.h>

#include <string>

#include "commands/worlds/switching/switch_test_support.hpp"
#include "storage/database/database.hpp"

namespace vantarel::commands {
namespace {

class UndoCommandsTest : public testing::WorldSwitchTest {
protected:
    std::string light_args() { return R"({"roomId":")" + world_id() + R"(","gridX":3,"gridZ":4})"; }
    std::size_t lights(const json::Document& startup) {
        return startup.root().find("startup")->find("bootstrap")->find("floorPlan")->find("lights")->as_array().size();
    }
};

TEST_F(UndoCommandsTest, TheStatusNamesTheLastChangeAndTheUndoUsesItUp) {
    EXPECT_EQ(answer("get_undo_status", "{}"), R"({"canUndo":false,"label":null})");
    const auto before = lights(parsed(R"({"startup":)" + answer("get_bootstrap", "{}") + "}"));

    ok("add_plan_light", light_args());
    const std::string label = undo_label();
    EXPECT_EQ(answer("get_undo_status", "{}"), R"({"canUndo":true,"label":")" + label + R"("})");

    auto undone = ok("undo_last_action", "{}");
    EXPECT_EQ(undone.root().find("label")->as_string(), label);
    EXPECT_EQ(undone.root().find("startup")->find("activeRoomId")->as_string(), world_id());
    EXPECT_EQ(lights(undone), before);
    EXPECT_EQ(sessions->count(testing::kTerminalsOfEveryWorld), 1);
    EXPECT_EQ(sessions->count(testing::kPortalsOfEveryWorld), 1);

    EXPECT_EQ(answer("get_undo_status", "{}"), R"({"canUndo":false,"label":null})");
    EXPECT_EQ(refusal("undo_last_action", "{}"),
              testing::error_record("validation", "There is no completed Vantarel action to undo."));
    EXPECT_EQ(sessions->count(testing::kTerminalsOfEveryWorld), 1);
}

// A long change in progress (an import) holds the gate: the status answers at once, as the last finished
// change left the entry, and follows the change once it is done.
TEST_F(UndoCommandsTest, TheStatusAnswersWhileAChangeIsInProgress) {
    ok("add_plan_light", light_args());
    const std::string label = undo_label();
    auto in_progress = state->write_gate->acquire().get();
    EXPECT_EQ(answer("get_undo_status", "{}"), R"({"canUndo":true,"label":")" + label + R"("})");
    in_progress.undo_slot() = storage::UndoEntry{"Import world", {}};
    EXPECT_EQ(answer("get_undo_status", "{}"), R"({"canUndo":true,"label":")" + label + R"("})");
    in_progress.release();
    EXPECT_EQ(answer("get_undo_status", "{}"), R"({"canUndo":true,"label":"Import world"})");
}

TEST_F(UndoCommandsTest, AnUndoThatCannotRestoreKeepsItsEntryAndEndsNoSession) {
    // An entry whose record names a table the undo does not know: one row of a table "nosuch".
    seed_undo_entry("Broken record",
                    {0x54, 0x01, 0x01, 'n', 'o', 's', 'u', 'c', 'h', 0x00, 0x12, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 1});
    EXPECT_FALSE(call("undo_last_action", "{}").resolved);
    EXPECT_EQ(answer("get_undo_status", "{}"), R"({"canUndo":true,"label":"Broken record"})");
    EXPECT_EQ(sessions->count(testing::kTerminalsOfEveryWorld), 0);
    EXPECT_EQ(sessions->count(testing::kPortalsOfEveryWorld), 0);
}

// Another device's change as the synchronisation applies it: the rows of its envelope committed, then the
// note every applied envelope leaves on the write gate.
void apply_from_another_device(const storage::LocalState& state, const std::string& incoming) {
    storage::testing::exec_ok(*state.database, incoming);
    state.write_gate->note_incoming_changes();
}

TEST_F(UndoCommandsTest, AnotherDevicesChangeToOtherRowsLeavesTheUndoAsItWas) {
    ok("add_plan_light", light_args());
    const std::string label = undo_label();
    apply_from_another_device(*state,
                              "INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, "
                              "updated_at) VALUES ('light-elsewhere', '" +
                                  world_id() + "', 6, 6, 5, 5)");
    EXPECT_EQ(answer("get_undo_status", "{}"), R"({"canUndo":true,"label":")" + label + R"("})");

    auto undone = ok("undo_last_action", "{}");
    EXPECT_EQ(undone.root().find("label")->as_string(), label);
    EXPECT_EQ(rows("SELECT id FROM plan_lights WHERE grid_x IN (3, 6)"), std::vector<std::string>{"light-elsewhere"});
    EXPECT_EQ(answer("get_undo_status", "{}"), R"({"canUndo":false,"label":null})");
}

TEST_F(UndoCommandsTest, AnUndoWhoseRowAnotherDeviceChangedSinceIsRefusedAndChangesNothing) {
    ok("add_plan_light", light_args());
    apply_from_another_device(
        *state, "UPDATE plan_lights SET grid_x = 7, revision = revision + 1 WHERE grid_x = 3 AND grid_z = 4");
    // The status already answers as the undo will: a menu offering it would only meet a refusal.
    EXPECT_EQ(answer("get_undo_status", "{}"), R"({"canUndo":false,"label":null})");
    const std::string lights_before = one("SELECT group_concat(id || ':' || grid_x, ',') FROM plan_lights");
    EXPECT_EQ(refusal("undo_last_action", "{}"),
              testing::error_record("validation", "There is no completed Vantarel action to undo."));
    EXPECT_EQ(one("SELECT group_concat(id || ':' || grid_x, ',') FROM plan_lights"), lights_before);
    EXPECT_EQ(sessions->count(testing::kTerminalsOfEveryWorld), 0);

    // A change made after the applied one can be undone again.
    ok("add_plan_light", R"({"roomId":")" + world_id() + R"(","gridX":5,"gridZ":4})");
    EXPECT_TRUE(call("undo_last_action", "{}").resolved);
    EXPECT_EQ(one("SELECT COUNT(*) FROM plan_lights WHERE grid_x = 5"), "0");
}

// The undo itself finds the row changed, though the status had not looked since: the same refusal.
TEST_F(UndoCommandsTest, AnUndoRefusedWithoutAStatusFirstGivesUpItsEntry) {
    ok("add_plan_light", light_args());
    apply_from_another_device(*state, "DELETE FROM plan_lights WHERE grid_x = 3 AND grid_z = 4");
    EXPECT_EQ(refusal("undo_last_action", "{}"),
              testing::error_record("validation", "There is no completed Vantarel action to undo."));
    EXPECT_EQ(answer("get_undo_status", "{}"), R"({"canUndo":false,"label":null})");
}

TEST_F(UndoCommandsTest, DeletingAWorldOfTenThousandLightsIsUndoneWhole) {
    const std::string other = add_world("9d2c4c3e-5b1f-4d7a-9a61-0f3f2b7c1e55", "Lit", 200, 200);
    exec(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999)"
        " INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at)"
        " SELECT 'light-' || i, '" +
        other + "', i % 100, i / 100, 1, 1 FROM n");
    const std::string revision = one("SELECT revision FROM rooms WHERE id = '" + other + "'");
    ok("delete_world", R"({"roomId":")" + other + R"(","password":null,"revision":)" + revision + "}");
    ASSERT_EQ(count("rooms", "id = '" + other + "'"), "0");

    auto undone = ok("undo_last_action", "{}");
    EXPECT_EQ(undone.root().find("label")->as_string(), "Delete world");
    EXPECT_EQ(count("rooms", "id = '" + other + "'"), "1");
    EXPECT_EQ(count("plan_lights", "room_id = '" + other + "'"), "10000");
    EXPECT_EQ(active_world(), home);
}

class UndoAcrossRestartTest : public UndoCommandsTest {
protected:
    // The program ends and starts again on the same data.
    void restart() {
        state.reset();
        auto app = states.app;
        states = {};
        states.app = app;
        auto started = use_cases::run_storage_startup(layout, false);
        ASSERT_TRUE(started) << started.error().log_text();
        state = std::make_shared<storage::LocalState>(std::move(*started));
        ::vantarel::testing::register_program_states(states, state);
        sessions = ::vantarel::testing::record_sessions(states);
    }
};

TEST_F(UndoAcrossRestartTest, TheUndoDoesNotOutliveTheProgramButWhatItDidStays) {
    ok("add_plan_light", light_args());
    const std::string lights = one("SELECT COUNT(*) FROM plan_lights");
    restart();
    EXPECT_EQ(answer("get_undo_status", "{}"), R"({"canUndo":false,"label":null})");
    EXPECT_EQ(refusal("undo_last_action", "{}"),
              testing::error_record("validation", "There is no completed Vantarel action to undo."));
    EXPECT_EQ(one("SELECT COUNT(*) FROM plan_lights"), lights);

    // A change after the restart is undone, and stays undone across the next.
    ok("add_plan_light", R"({"roomId":")" + world_id() + R"(","gridX":5,"gridZ":4})");
    ok("undo_last_action", "{}");
    restart();
    EXPECT_EQ(one("SELECT COUNT(*) FROM plan_lights"), lights);
    EXPECT_EQ(answer("get_undo_status", "{}"), R"({"canUndo":false,"label":null})");
}

}  // namespace
}  // namespace vantarel::commands
