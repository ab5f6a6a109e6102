// The one undo step as the interface asks for it and takes it.

#include <gtest/gtest.h>

#include <string>

#include "commands/worlds/switching/switch_test_support.hpp"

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

TEST_F(UndoCommandsTest, AnUndoThatCannotRestoreKeepsItsEntryAndEndsNoSession) {
    seed_undo_entry("Broken image");  // an entry without a readable image
    EXPECT_FALSE(call("undo_last_action", "{}").resolved);
    EXPECT_EQ(answer("get_undo_status", "{}"), R"({"canUndo":true,"label":"Broken image"})");
    EXPECT_EQ(sessions->count(testing::kTerminalsOfEveryWorld), 0);
    EXPECT_EQ(sessions->count(testing::kPortalsOfEveryWorld), 0);
}

}  // namespace
}  // namespace vantarel::commands
