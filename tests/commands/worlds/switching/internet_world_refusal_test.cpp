// While an internet world is shown, no command that switches to a stored world runs, and the folder
// dialog is never shown.

#include <gtest/gtest.h>

#include <memory>

#include "commands/worlds/switching/switch_test_support.hpp"

namespace vantarel::commands {
namespace {

class InternetWorldRefusalTest : public testing::WorldSwitchTest {};

TEST_F(InternetWorldRefusalTest, EveryWorldSwitchIsRefusedBeforeItsArgumentsAreRead) {
    seed_undo_entry();
    show_internet_world();
    dialogs->answer_folder(dir / "folder");
    const std::pair<const char*, std::string> calls[] = {
        {"get_world", R"({"roomId":")" + home + R"("})"},
        {"create_world", R"({"name":"Hall","gridWidth":20,"gridDepth":20})"},
        {"copy_world", R"({"roomId":")" + home + R"(","name":"Twin"})"},
        {"choose_and_create_world_from_folder", "{}"},
    };
    for (const auto& [command, arguments] : calls) {
        SCOPED_TRACE(command);
        EXPECT_EQ(refusal(command, arguments), testing::kLocalAccessBlocked);
        EXPECT_EQ(refusal(command, "{}"), testing::kLocalAccessBlocked);
    }
    EXPECT_TRUE(dialogs->shown().empty());
    EXPECT_EQ(count("rooms"), "1");
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    expect_no_switch();
}

}  // namespace
}  // namespace vantarel::commands
