/*
 * Relinking a box's source to another place is exercised through two commands:
 * choose_and_relink_source, fed by a scripted picker, and relink_external_drop, fed by a delivered
 * drop. A test registers boxes through the fixture, prepares the picker answer or the drop, issues
 * the command and then reads the folder_sources and boxes rows directly. The rows matter as much
 * as the answer: a relink in place raises the source's revision, while the refusals checked here
 * leave locator and revision alone. The picker answer has to be scripted before the command that
 * asks for it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "source_test_support.hpp"

namespace vantarel::testing {
namespace {

namespace fs = std::filesystem;

using RelinkCommands = SourceCommandTest;

// The id goes between the quotes without JSON escaping, so it must hold no quotes or backslashes.
// box_arg("b1") gives {"id":"b1"}.
std::string box_arg(const std::string& id) { return R"({"id":")" + id + R"("})"; }

TEST_F(RelinkCommands, AGhostIsPointedAtTheFolderChosenInThePicker) {
    const fs::path photos = folder("Photos");
    const std::string box = register_folder(photos, 1, 1);
    // Read before the relink, so that the row query at the end shows the same source row was
    // changed and not replaced by a new one.
    const std::string source = source_of(box);
    // fs::remove deletes a directory only while it is empty, as a folder fresh from folder() is.
    // From here on the stored path leads nowhere.
    fs::remove(photos);
    const fs::path pictures = folder("Pictures");

    dialogs->answer_folder(pictures);
    const std::string relinked = answer("choose_and_relink_source", box_arg(box));
    EXPECT_NE(relinked.find(R"("name":"Photos")"), std::string::npos) << relinked;  // the old name stays
    EXPECT_NE(relinked.find(R"("status":"available")"), std::string::npos) << relinked;
    EXPECT_EQ(dialogs->shown().back().title, "Locate the folder for this Vantarel ghost");
    EXPECT_EQ(undo_label(), "Relink source reference");
    EXPECT_EQ(one("SELECT CAST(locator_native AS TEXT) || '|' || display_name || '|' || revision FROM folder_sources "
                  "WHERE id = '" +
                  source + "'"),
              pictures.string() + "|Photos|2");
}

TEST_F(RelinkCommands, AFileGhostUsesTheFilePickerAndCancellingAnswersNull) {
    const std::string box = register_file(file("notes.md"), 1, 1);
    // With an entry already recorded, the last check means something: had the cancelled relink
    // recorded a step of its own, its label would be on top instead of "Earlier change".
    seed_undo_entry();
    dialogs->answer_file(std::nullopt);
    EXPECT_EQ(answer("choose_and_relink_source", box_arg(box)), "null");
    EXPECT_EQ(dialogs->shown().back().title, "Locate the file for this Vantarel ghost");
    EXPECT_EQ(undo_label(), "Earlier change");
}

TEST_F(RelinkCommands, ALocationAlreadyRegisteredTakesOverEveryBoxOfTheSource) {
    // Both boxes are registered on one folder and share its source, so relinking through a1 has to
    // carry a2 along.
    const std::string a1 = register_folder(folder("Old"), 1, 1);
    const std::string a2 = register_folder(outside / "Old", 2, 1);
    exec("UPDATE boxes SET label_override = 'Mine' WHERE id = '" + a2 + "'");
    const std::string b = register_folder(folder("Registered"), 3, 1);
    const std::string old_source = source_of(a1);
    const std::string revisions =
        one("SELECT group_concat(revision) FROM boxes WHERE id IN ('" + a1 + "', '" + a2 + "')");

    dialogs->answer_folder(outside / "Registered");
    const std::string relinked = answer("choose_and_relink_source", box_arg(a1));
    EXPECT_NE(relinked.find(R"("name":"Old")"), std::string::npos) << relinked;
    EXPECT_EQ(source_of(a1), source_of(b));
    EXPECT_EQ(source_of(a2), source_of(b));
    // Taking over a source with another name must not rename the boxes. a1 had no label and gets
    // the old name "Old" as its override, a2 keeps "Mine", and b, whose source did not change,
    // stays without one. Ordering by grid_x lists a1, a2, b, registered at 1, 2 and 3.
    EXPECT_EQ(rows("SELECT COALESCE(label_override, '-') FROM boxes WHERE id IN ('" + a1 + "', '" + a2 + "', '" + b +
                   "') ORDER BY grid_x"),
              (std::vector<std::string>{"Old", "Mine", "-"}));
    EXPECT_EQ(one("SELECT group_concat(revision) FROM boxes WHERE id IN ('" + a1 + "', '" + a2 + "')"), revisions);
    EXPECT_EQ(one("SELECT COUNT(*) FROM folder_sources WHERE id = '" + old_source + "'"), "0");
}

TEST_F(RelinkCommands, RelinkingToTheSameLocationOnlyRefreshesTheSource) {
    const fs::path photos = folder("Photos");
    const std::string box = register_folder(photos, 1, 1);
    dialogs->answer_folder(photos);
    ok("choose_and_relink_source", box_arg(box));
    // One row at revision 2 means the existing source was updated in place and no second one was
    // added. The box row below stays at revision 1 without a label.
    EXPECT_EQ(one("SELECT COUNT(*) || '|' || MAX(revision) FROM folder_sources WHERE managed = 0"), "1|2");
    EXPECT_EQ(one("SELECT revision || '|' || COALESCE(label_override, '-') FROM boxes WHERE id = '" + box + "'"),
              "1|-");
}

TEST_F(RelinkCommands, AManagedSourceKeepsItsAuthorityOnlyInsideTheWorkspace) {
    const fs::path inside = *state->managed_root / "Projects";
    fs::create_directory(inside);
    const std::string box = register_folder(inside, 1, 1);
    const std::string source = source_of(box);
    // A folder registered through the picker is unmanaged even inside the workspace, so the flag
    // is set by SQL. That leaves the revision at 1, which the "1|1" below relies on.
    exec("UPDATE folder_sources SET managed = 1 WHERE id = '" + source + "'");

    // Onto a registered unmanaged folder inside the workspace: another authority.
    const fs::path other = *state->managed_root / "Other";
    fs::create_directory(other);
    register_folder(other, 2, 1);
    dialogs->answer_folder(other);
    EXPECT_EQ(refusal("choose_and_relink_source", box_arg(box)), kInvalidRelink);
    EXPECT_EQ(one("SELECT managed || '|' || revision FROM folder_sources WHERE id = '" + source + "'"), "1|1");

    // An unregistered folder inside the workspace is accepted and the source stays managed. The
    // last step, to a folder outside, is accepted too, but the flag drops to 0.
    const fs::path renamed = *state->managed_root / "Renamed";
    fs::create_directory(renamed);
    dialogs->answer_folder(renamed);
    ok("choose_and_relink_source", box_arg(box));
    EXPECT_EQ(one("SELECT managed FROM folder_sources WHERE id = '" + source + "'"), "1");

    dialogs->answer_folder(folder("Elsewhere"));
    ok("choose_and_relink_source", box_arg(box));
    EXPECT_EQ(one("SELECT managed FROM folder_sources WHERE id = '" + source + "'"), "0");
}

TEST_F(RelinkCommands, RefusalsLeaveTheSourceAsItWas) {
    const std::string box = register_folder(folder("Photos"), 1, 1);
    // The link is refused although its target is an existing folder.
    const fs::path link = outside / "link";
    fs::create_directory_symlink(folder("Target"), link);

    EXPECT_EQ(refusal("choose_and_relink_source", box_arg("no-such-box")), kNotFound);
    dialogs->answer_folder(link);
    EXPECT_EQ(refusal("choose_and_relink_source", box_arg(box)), kInvalidFolder);
    dialogs->answer_folder(fs::path("smb://server/share"));
    EXPECT_EQ(refusal("choose_and_relink_source", box_arg(box)), kInvalidFolder);

    // A file dropped onto a folder box is refused and the drop is used up.
    const std::string dropped = drop(file("notes.md"));
    // The same arguments are sent twice on purpose: the change from kInvalidFolder to kDropExpired
    // shows that a refused relink still consumes the drop id, so a retry needs a new drop.
    const std::string args = R"({"dropId":")" + dropped + R"(","id":")" + box + R"("})";
    EXPECT_EQ(refusal("relink_external_drop", args), kInvalidFolder);
    EXPECT_EQ(refusal("relink_external_drop", args), kDropExpired);
    EXPECT_EQ(one("SELECT CAST(locator_native AS TEXT) || '|' || revision FROM folder_sources WHERE id = '" +
                  source_of(box) + "'"),
              (outside / "Photos").string() + "|1");
}

TEST_F(RelinkCommands, ADroppedFolderRelinksTheGhost) {
    const fs::path photos = folder("Photos");
    const std::string box = register_folder(photos, 1, 1);
    fs::remove(photos);
    ok("relink_external_drop", R"({"dropId":")" + drop(folder("Found")) + R"(","id":")" + box + R"("})");
    EXPECT_EQ(undo_label(), "Relink source reference");
    EXPECT_EQ(one("SELECT CAST(locator_native AS TEXT) FROM folder_sources WHERE id = '" + source_of(box) + "'"),
              (outside / "Found").string());
}

}  // namespace
}  // namespace vantarel::testing
