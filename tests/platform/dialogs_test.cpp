#include <gtest/gtest.h>

#include "platform/dialogs.hpp"

namespace vantarel::platform {
namespace {

TEST(ScriptedDialogs, AnswersInOrderAndRecordsWhatWasShown) {
    ScriptedDialogs dialogs;
    dialogs.answer_message(DialogAnswer::Yes);
    dialogs.answer_confirm(true);
    dialogs.answer_folder(std::filesystem::path("/home/u/work"));
    dialogs.answer_file(std::nullopt);
    dialogs.answer_save_file(std::filesystem::path("/home/u/out.zip"));

    EXPECT_EQ(dialogs.message({"Title", "Text", MessageLevel::Warning, MessageButtons::YesNo, {}, {}, {}}).value(),
              DialogAnswer::Yes);
    EXPECT_TRUE(dialogs.confirm("Delete?", "Really"));
    EXPECT_EQ(dialogs.pick_folder({"Choose a folder", {}, {}, {}}).value(), std::filesystem::path("/home/u/work"));
    // There are two layers here: `value()` succeeds because the dialog itself worked, and the
    // empty optional inside is the scripted cancel, which uses up an answer like any other.
    EXPECT_EQ(dialogs.pick_file({"Choose a file", {}, {{"Images", {"png"}}}, {}}).value(), std::nullopt);
    EXPECT_EQ(dialogs.pick_save_file({"Save", {}, {}, "world.zip"}).value(), std::filesystem::path("/home/u/out.zip"));
    EXPECT_EQ(dialogs.pending(), 0u);

    auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0].kind, DialogKind::Message);
    EXPECT_EQ(shown[0].text, "Text");
    EXPECT_EQ(shown[1].title, "Delete?");
    EXPECT_EQ(shown[2].kind, DialogKind::PickFolder);
    EXPECT_EQ(shown[2].title, "Choose a folder");
    EXPECT_EQ(shown[4].kind, DialogKind::PickSaveFile);
}

TEST(ScriptedDialogs, UnscriptedDialogsAreCancelled) {
    ScriptedDialogs dialogs;
    EXPECT_EQ(dialogs.message({"T", "X", MessageLevel::Error, MessageButtons::Ok, {}, {}, {}}).value(),
              DialogAnswer::Cancelled);
    EXPECT_FALSE(dialogs.confirm("T", "X"));
    EXPECT_EQ(dialogs.pick_folder({}).value(), std::nullopt);
    EXPECT_EQ(dialogs.pick_file({}).value(), std::nullopt);
    EXPECT_EQ(dialogs.pick_save_file({}).value(), std::nullopt);
    // Dialogs without an answer are still logged, so a test can detect one it did not expect.
    EXPECT_EQ(dialogs.shown().size(), 5u);
}

TEST(ScriptedDialogs, AnAnswerForAnotherKindIsUsedUpAsCancelled) {
    ScriptedDialogs dialogs;
    dialogs.answer_folder(std::filesystem::path("/picked"));
    dialogs.answer_confirm(true);
    // The folder answer is not given to a confirmation, and it does not wait for a later picker.
    EXPECT_FALSE(dialogs.confirm("T", "X"));
    // The confirmation took the folder answer, so the picker now meets the confirm answer, again
    // the wrong kind. Both are spent and nothing is pending.
    EXPECT_EQ(dialogs.pick_folder({}).value(), std::nullopt);
    EXPECT_EQ(dialogs.pending(), 0u);
}

}  // namespace
}  // namespace vantarel::platform
