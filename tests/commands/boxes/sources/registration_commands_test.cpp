/*
 * Tests how folders and files become boxes through the picker commands and through external drops.
 * A test queues an answer on the fake dialogs, or gets a drop id from drop, runs the command for a
 * chosen cell, and then reads the reply, the undo label and the source and box rows. Most row
 * checks filter on managed = 0, which keeps the workspace's own managed source out of the counts.
 * Refused requests must leave no source row behind.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dialogs.hpp"
#include "platform/known_folders.hpp"
#include "source_test_support.hpp"
#include "storage/registration/source_registration.hpp"

namespace vantarel::testing {
namespace {

namespace fs = std::filesystem;

using RegistrationCommands = SourceCommandTest;

TEST_F(RegistrationCommands, AFolderChosenInThePickerBecomesABoxAtTheChosenCell) {
    const fs::path photos = folder("Photos");
    dialogs->answer_folder(photos);
    const std::string box = answer("choose_and_register_folder", cell(2, 0, 3));

    const std::string id = one("SELECT id FROM boxes WHERE room_id = 'w'");
    // The reply is compared as text, so field order counts as well as values. The id is read from
    // the database because it is not known beforehand.
    EXPECT_EQ(box, R"({"id":")" + id +
                       R"(","roomId":"w","name":"Photos","color":"#E6B84A","size":"normal","gridX":2,"gridY":0,)"
                       R"("gridZ":3,"rotationQuarterTurns":0,"revision":1,"status":"available",)"
                       R"("sourceKind":"directory","managed":false})");
    EXPECT_EQ(dialogs->shown().at(0).title, "Choose a folder for Vantarel");
    EXPECT_EQ(undo_label(), "Add folder reference");
    // The stored locator is the plain path. For the identity only the kind and the length are
    // compared, not the value.
    EXPECT_EQ(rows("SELECT platform || '|' || CAST(locator_native AS TEXT) || '|' || identity_kind || '|' || "
                   "length(identity_value) || '|' || status FROM folder_sources WHERE id = '" +
                   source_of(id) + "'"),
              std::vector<std::string>{"linux|" + photos.string() + "|linux_dev_ino_v1|16|available"});
}

// Both pickers start in the user's Documents folder; one that is not there leaves the start to the host.
TEST_F(RegistrationCommands, ThePickersStartInTheDocumentsFolder) {
    const fs::path documents = folder("Documents");
    states.app->folders = std::make_shared<platform::FixedKnownFolders>(documents / "data", documents);
    dialogs->answer_folder(folder("Photos"));
    ok("choose_and_register_folder", cell(2, 0, 3));
    register_file(file("notes.md"), 4, 4);
    // From here the configured Documents folder does not exist on disk, so the third dialog must
    // open without a start folder instead of with a dead path.
    states.app->folders = std::make_shared<platform::FixedKnownFolders>(documents / "data", documents / "absent");
    register_file(file("other.md"), 5, 5);
    // Asserted because the next lines index the three recorded dialogs.
    ASSERT_EQ(dialogs->shown().size(), 3u);
    EXPECT_EQ(dialogs->shown()[0].start_folder, documents);
    EXPECT_EQ(dialogs->shown()[1].start_folder, documents);
    EXPECT_FALSE(dialogs->shown()[2].start_folder.has_value());
}

TEST_F(RegistrationCommands, AFileChosenInThePickerIsAFileBoxUnderItsOwnLabel) {
    register_file(file("notes.md"), 4, 4);
    EXPECT_EQ(dialogs->shown().at(0).title, "Choose a file for Vantarel");
    EXPECT_EQ(undo_label(), "Add file reference");
    EXPECT_EQ(one("SELECT source_kind FROM folder_sources WHERE managed = 0"), "file");
}

// Cancelling is a successful call that answers null, not an error, and it must neither add a box
// nor replace the newest undo entry.
TEST_F(RegistrationCommands, CancellingThePickerAnswersNullAndKeepsTheUndoEntry) {
    seed_undo_entry();
    dialogs->answer_folder(std::nullopt);
    EXPECT_EQ(answer("choose_and_register_folder", cell(1, 0, 1)), "null");
    EXPECT_EQ(undo_label(), "Earlier change");
    EXPECT_EQ(one("SELECT COUNT(*) FROM boxes WHERE room_id = 'w'"), "0");
}

TEST_F(RegistrationCommands, TheSameFolderTwiceIsOneSourceWithTwoBoxes) {
    const fs::path photos = folder("Photos");
    const std::string first = register_folder(photos, 1, 1);
    // The trailing "." spells the same folder differently, so the match cannot rest on the raw
    // text of the path. The second box needs its own cell, as an occupied one is refused.
    const std::string second = register_folder(outside / "Photos" / ".", 2, 1);
    EXPECT_EQ(source_of(first), source_of(second));
    EXPECT_EQ(one("SELECT COUNT(*) FROM folder_sources WHERE managed = 0"), "1");
    EXPECT_EQ(one("SELECT revision FROM folder_sources WHERE managed = 0"), "2");  // refreshed by the second one
}

TEST_F(RegistrationCommands, RefusedChoicesAnswerTheirErrorAndWriteNothing) {
    const fs::path photos = folder("Photos");
    const fs::path link = outside / "link-to-photos";
    fs::create_directory_symlink(photos, link);
    const fs::path notes = file("notes.md");
    const fs::path file_link = outside / "link-to-notes";
    fs::create_symlink(notes, file_link);
    ::mkfifo((outside / "pipe").c_str(), 0600);

    // One row per refused choice: which picker is used, what it answers and the whole error
    // expected back.
    struct Case {
        bool pick_file;
        fs::path answer;
        std::string_view expected;
    };
    const Case cases[] = {
        {false, link, kInvalidFolder},  // a link is not registered as what it points at
        {true, file_link, kInvalidFile},
        {false, notes, kInvalidFolder},  // the other kind
        {true, photos, kInvalidFile},
        {false, outside / "gone", kInvalidFolder},
        {true, outside / "pipe", kInvalidFile},       // not a plain file
        {true, file("~$report.docx"), kInvalidFile},  // an editor's lock file
        {false, fs::path("relative/Photos"), kInvalidFolder},
        {false, fs::path("sftp://server/Photos"), kInvalidFolder},
    };
    // All cases aim at the same cell. It stays free because none of them registers anything, so a
    // refusal cannot come from the position.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.string());
        if (c.pick_file)
            dialogs->answer_file(c.answer);
        else
            dialogs->answer_folder(c.answer);
        EXPECT_EQ(refusal(c.pick_file ? "choose_and_register_file" : "choose_and_register_folder", cell(1, 0, 1)),
                  c.expected);
    }
    EXPECT_EQ(one("SELECT COUNT(*) FROM folder_sources WHERE managed = 0"), "0");
    EXPECT_EQ(undo_label(), "(none)");
}

TEST_F(RegistrationCommands, AFileAddressWithoutHostIsTheLocalPath) {
    const fs::path photos = folder("My Photos");
    // The %20 has to be decoded to a space to find the folder, and the second form names
    // localhost, which counts as no host. Both lead to the same folder.
    dialogs->answer_folder(fs::path("file://" + outside.string() + "/My%20Photos"));
    ok("choose_and_register_folder", cell(1, 0, 1));
    dialogs->answer_folder(fs::path("file://localhost" + photos.string()));
    ok("choose_and_register_folder", cell(2, 0, 1));
    EXPECT_EQ(one("SELECT display_name FROM folder_sources WHERE managed = 0"), "My Photos");

    // Another host is not a local path, and a single slash after "file:" is not accepted either;
    // both give no path at all.
    EXPECT_EQ(platform::chosen_local_path(fs::path("file://elsewhere/x")), std::nullopt);
    EXPECT_EQ(platform::chosen_local_path(fs::path("file:/x")), std::nullopt);
}

// Three refusals for folder B: a cell taken by A, an x outside the grid and an unknown world. A
// remains the one unmanaged source, so a source row for B must not outlive a refused placement.
TEST_F(RegistrationCommands, TheExactCellIsKeptOrRefusedNeverMoved) {
    register_folder(folder("A"), 5, 5);
    dialogs->answer_folder(folder("B"));
    EXPECT_EQ(refusal("choose_and_register_folder", cell(5, 0, 5)), kPositionOccupied);
    dialogs->answer_folder(folder("B"));
    EXPECT_EQ(refusal("choose_and_register_folder", cell(20, 0, 5)), kInvalidPosition);
    dialogs->answer_folder(folder("B"));
    EXPECT_EQ(refusal("choose_and_register_folder", cell(1, 0, 1, "no-such-world")), kNotFound);
    // The refused registrations left no source behind.
    EXPECT_EQ(one("SELECT COUNT(*) FROM folder_sources WHERE managed = 0"), "1");
}

// The path still has a source row that says file, but a folder now stands there. The row is not
// switched to the new kind; the mismatch is reported as unreadable data.
TEST_F(RegistrationCommands, AFolderWhereAFileWasRegisteredIsCorruptData) {
    const fs::path item = file("item");
    register_file(item, 1, 1);
    fs::remove(item);
    fs::create_directory(item);
    dialogs->answer_folder(item);
    EXPECT_EQ(error_message("choose_and_register_folder", cell(2, 0, 1)),
              "The local Vantarel data cannot be read safely.");
}

TEST_F(RegistrationCommands, TheWorkspaceFolderIsNeverAnOrdinarySource) {
    // World activation registers the workspace folder as a managed source.
    storage::SourceRegistration root{*state->managed_root, "w",         records::SourceKind::Directory, true,
                                     std::nullopt,         std::nullopt};
    // Asserted because the refusal below is about a root that already has a source row; without it
    // the test would check a different situation.
    ASSERT_TRUE(storage::register_folder_source(state->managed_root, db(), root));
    dialogs->answer_folder(*state->managed_root);
    EXPECT_EQ(error_message("choose_and_register_folder", cell(1, 0, 1)),
              "The active Vantarel workspace root itself cannot be renamed, copied, moved, or deleted.");
}

// A folder below the managed root gets two alias rows, one for its source and one for its
// placement. The source alias points to itself, as its own id is the canonical one. Counting from
// zero, character 14 of the id is the version digit, after eight digits, a hyphen, four digits and
// another hyphen.
TEST_F(RegistrationCommands, ANewFolderInsideTheWorkspaceTakesItsPortableIdAndAliasRows) {
    const fs::path inside = *state->managed_root / "Projects";
    fs::create_directory(inside);
    dialogs->answer_folder(inside);
    const std::string box = std::string(ok("choose_and_register_folder", cell(1, 0, 1)).root().find("id")->as_string());
    const std::string source = source_of(box);
    EXPECT_EQ(one("SELECT canonical_source_id FROM portable_source_aliases WHERE alias_source_id = '" + source + "'"),
              source);
    EXPECT_EQ(one("SELECT canonical_source_id || '|' || placement_kind FROM portable_placement_aliases "
                  "WHERE alias_placement_id = '" +
                  box + "'"),
              source + "|explicit");
    // A second device registering the same folder derives the same id: the version 5 form.
    EXPECT_EQ(source.substr(14, 1), "5");
}

// The same command takes both kinds and the request does not say which; the undo label and
// source_kind follow from what is found on disk.
TEST_F(RegistrationCommands, DroppedFoldersAndFilesAreRegisteredByWhatTheyAre) {
    ok("register_external_drop",
       R"({"dropId":")" + drop(folder("Dropped")) + R"(","roomId":"w","gridX":1,"gridY":0,"gridZ":1})");
    EXPECT_EQ(undo_label(), "Add folder reference");
    ok("register_external_drop",
       R"({"dropId":")" + drop(file("dropped.txt")) + R"(","roomId":"w","gridX":2,"gridY":0,"gridZ":1})");
    EXPECT_EQ(undo_label(), "Add file reference");
    EXPECT_EQ(rows("SELECT source_kind FROM folder_sources WHERE managed = 0 ORDER BY source_kind"),
              (std::vector<std::string>{"directory", "file"}));
}

TEST_F(RegistrationCommands, ADropIsUsedOnceEvenWhenItFails) {
    const std::string id = drop(folder("Dropped"));
    const std::string args = R"({"dropId":")" + id + R"(","roomId":"w","gridX":1,"gridY":0,"gridZ":1})";
    ok("register_external_drop", args);
    // The id was used up by the successful call, so the same request now reports an expired drop.
    EXPECT_EQ(refusal("register_external_drop", args), kDropExpired);

    const fs::path gone = folder("Gone");
    const std::string gone_id = drop(gone);
    // Removed after the drop was recorded but before it is registered, so the id is still valid
    // and the failure comes from the disk.
    fs::remove(gone);
    const std::string gone_args = R"({"dropId":")" + gone_id + R"(","roomId":"w","gridX":3,"gridY":0,"gridZ":1})";
    auto failed = err("register_external_drop", gone_args);
    EXPECT_EQ(failed.root().find("code")->as_string(), "io");
    // The failed attempt used up the id too: the second answer is the expired drop, not the io
    // error again.
    EXPECT_EQ(refusal("register_external_drop", gone_args), kDropExpired);
}

TEST_F(RegistrationCommands, ADroppedLinkOrPipeIsRefused) {
    const fs::path link = outside / "link";
    fs::create_directory_symlink(folder("Target"), link);
    ::mkfifo((outside / "pipe").c_str(), 0600);
    // Each round asks drop for a fresh id, since an id works only once; both share a cell, which
    // stays free as neither is registered.
    for (const fs::path& path : {link, outside / "pipe"}) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(refusal("register_external_drop",
                          R"({"dropId":")" + drop(path) + R"(","roomId":"w","gridX":1,"gridY":0,"gridZ":1})"),
                  kInvalidDrop);
    }
    EXPECT_EQ(one("SELECT COUNT(*) FROM folder_sources WHERE managed = 0"), "0");
}

}  // namespace
}  // namespace vantarel::testing
