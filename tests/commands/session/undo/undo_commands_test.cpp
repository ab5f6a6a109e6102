// The one undo step as the interface asks for it and takes it.

#include <gtest/gtest.h>

#include <string>

#include "commands/worlds/switching/switch_test_support.hpp"
#include "storage/sync_state/workspace_sync.hpp"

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
    seed_undo_entry("Broken image");  // an entry without a readable image
    EXPECT_FALSE(call("undo_last_action", "{}").resolved);
    EXPECT_EQ(answer("get_undo_status", "{}"), R"({"canUndo":true,"label":"Broken image"})");
    EXPECT_EQ(sessions->count(testing::kTerminalsOfEveryWorld), 0);
    EXPECT_EQ(sessions->count(testing::kPortalsOfEveryWorld), 0);
}

// A synchronisation pass whose portable part applied `applied` changes of other devices.
Result<records::PortableSyncResultDto> synchronize_applying(const storage::LocalState& state, std::uint64_t applied) {
    storage::WorkspaceSyncServices services;
    services.apply_incoming_changes = [applied](storage::DatabasePool&, const storage::WorkspaceLayout&) {
        records::PortableSyncResultDto pass;
        pass.applied_operations = applied;
        return Result<records::PortableSyncResultDto>(pass);
    };
    services.materialize_managed_sources = [](const storage::LocalState&) { return Result<bool>(false); };
    return storage::synchronize_workspace(state, services);
}

TEST_F(UndoCommandsTest, AnUndoAfterAnotherDevicesChangeWasAppliedIsGivenUp) {
    ok("add_plan_light", light_args());
    // A pass that applied nothing leaves the entry usable.
    ASSERT_TRUE(synchronize_applying(*state, 0));
    EXPECT_EQ(answer("get_undo_status", "{}"), R"({"canUndo":true,"label":")" + undo_label() + R"("})");

    ASSERT_TRUE(synchronize_applying(*state, 2));
    // The status already answers as the undo will: a menu offering it would only meet a refusal.
    EXPECT_EQ(answer("get_undo_status", "{}"), R"({"canUndo":false,"label":null})");
    const std::string lights_before = one("SELECT COUNT(*) FROM plan_lights");
    EXPECT_EQ(refusal("undo_last_action", "{}"),
              testing::error_record("validation", "There is no completed Vantarel action to undo."));
    EXPECT_EQ(one("SELECT COUNT(*) FROM plan_lights"), lights_before);
    EXPECT_EQ(answer("get_undo_status", "{}"), R"({"canUndo":false,"label":null})");
    EXPECT_EQ(sessions->count(testing::kTerminalsOfEveryWorld), 0);

    // A change made after the applied one can be undone again.
    ok("add_plan_light", R"({"roomId":")" + world_id() + R"(","gridX":5,"gridZ":4})");
    EXPECT_TRUE(call("undo_last_action", "{}").resolved);
}

}  // namespace
}  // namespace vantarel::commands
