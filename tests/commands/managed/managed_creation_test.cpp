// Creating real folders and files through the dispatcher: inside an open box's folder, and at the top of
// the workspace folder with a box on the chosen cell. Each is one undo step whose undo also takes the
// new item off the disk.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commands/managed/managed_test_support.hpp"
#include "commands/worlds/switching/switch_test_support.hpp"
#include "managed_fs/managed_paths.hpp"
#include "platform/file_faults.hpp"
#include "storage/registration/source_registration.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;
using testing::error_record;
using testing::kDestinationExists;
using testing::kInvalidName;
using testing::kReadOnly;
using testing::kRollbackUnsafe;
using testing::kUnsafePath;
using testing::q;
using testing::read_file;
using testing::write_file;

// Fixture for the creation commands. SetUp registers the workspace folder itself as a box and adds
// a Projects folder, so a test has a box id and a directory id ready before it sends its first
// command. The tests send JSON arguments through the inherited answer, ok and refusal helpers,
// then compare the disk, the database rows and the undo label with what they expect.
class ManagedCreationTest : public testing::WorldSwitchTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, since the lines below already read
        // state->managed_root, home and the database.
        WorldSwitchTest::SetUp();
        // The box that shows the workspace folder itself.
        storage::SourceRegistration registration{root(), home, records::SourceKind::Directory, true, {}, {}};
        // The registration goes straight to storage instead of through a command, so the tests
        // begin with the box in place without depending on the commands they examine.
        auto registered = storage::register_folder_source(state->managed_root, db(), registration);
        // A fatal assertion here leaves SetUp and keeps the test body from running, so box_id is
        // not read from a failed result.
        ASSERT_TRUE(registered) << registered.error().log_text();
        root_box = registered->box_id;
        fs::create_directory(root() / "Projects");
        projects_id = directory_id("Projects");
    }

    // Reads the optional without a check, so it may be called only while a workspace is set. The
    // test that resets managed_root avoids this helper and top_level from then on.
    fs::path root() { return *state->managed_root; }
    // The id the root box's folder view hands out for its own folder, or for one of its folders.
    std::string directory_id(const std::string& name = "") {
        // A null directoryId asks for the box's own folder. Each call requests the view again, so
        // a folder made on disk a moment ago can be found.
        auto view = ok("get_folder_view", R"({"boxId":")" + root_box + R"(","directoryId":null})");
        if (name.empty()) return std::string(view.root().find("directoryId")->as_string());
        for (const auto& folder : view.root().find("folders")->as_array())
            if (folder.find("name")->as_string() == name) return std::string(folder.find("id")->as_string());
        // A name that is not listed does not fail here. The placeholder travels into the next
        // command, and the mismatch shows up in that command's answer.
        return "<none>";
    }
    std::string file_id(const std::string& name) {
        auto view = ok("get_folder_view", R"({"boxId":")" + root_box + R"(","directoryId":null})");
        for (const auto& file : view.root().find("files")->as_array())
            if (file.find("name")->as_string() == name) return std::string(file.find("id")->as_string());
        return "<none>";
    }
    // Puts together the arguments of a command that works inside a box. The text in more is pasted
    // in as raw JSON members and must not be empty, or the object would end in a comma: a name
    // member for Plans gives an object holding boxId, directoryId and name.
    std::string in(const std::string& directory, const std::string& more) {
        return R"({"boxId":")" + root_box + R"(","directoryId":")" + directory + "\"," + more + "}";
    }
    // Puts together the arguments of a command that places a new box in the home room. The name is
    // pasted in unquoted, so the default becomes a JSON null, meaning no name was chosen, while a
    // real name has to arrive already quoted, as q provides it.
    std::string cell(int x, int y, int z, const std::string& name = "null") {
        return R"({"name":)" + name + R"(,"roomId":")" + home + R"(","gridX":)" + std::to_string(x) + R"(,"gridY":)" +
               std::to_string(y) + R"(,"gridZ":)" + std::to_string(z) + "}";
    }
    // The rows a creation could write: every source and box.
    std::string stored() {
        // Flattens both tables into one string, so a single comparison detects an added, removed
        // or changed row. Ordering by id keeps the text stable between calls, and the source
        // revision reveals an update that leaves the other selected columns as they were.
        std::string out;
        for (const auto& row : rows("SELECT id, display_name, managed, revision FROM folder_sources ORDER BY id"))
            out += row + ";";
        for (const auto& row : rows("SELECT id, folder_source_id, grid_x, grid_y, grid_z FROM boxes ORDER BY id"))
            out += row + ";";
        return out;
    }
    std::vector<std::string> top_level() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root())) names.push_back(entry.path().filename().string());
        // Directory iteration has no specified order, so the names are sorted before two snapshots
        // are compared. Only direct children are listed; a change inside Projects does not show
        // here and needs a check of its own.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Id of the box registered in SetUp; the view helpers and in() address their commands to it.
    std::string root_box;
    // Id of the Projects folder as a folder view handed it out. It is not a path, and the refusal
    // test replaces it with the id from a later view.
    std::string projects_id;
};

TEST_F(ManagedCreationTest, AFolderIsCreatedInTheChosenDirectoryAndUndoRemovesIt) {
    // The command answers null instead of describing the folder, so the result has to be looked up
    // on disk.
    EXPECT_EQ(answer("create_managed_folder", in(projects_id, R"("name":"Plans")")), "null");
    EXPECT_TRUE(fs::is_directory(root() / "Projects" / "Plans"));
    EXPECT_EQ(undo_label(), "Create managed folder");

    EXPECT_EQ(ok("undo_last_action").root().find("label")->as_string(), "Create managed folder");
    EXPECT_FALSE(fs::exists(root() / "Projects" / "Plans"));
    // The undo takes away only the folder the step created; the directory that held it stays.
    EXPECT_TRUE(fs::exists(root() / "Projects"));
}

TEST_F(ManagedCreationTest, AFileHoldsItsContentAndAnEditedFileIsNotUndone) {
    EXPECT_EQ(answer("create_managed_file", in(directory_id(), R"("name":"note.md","content":"# Hello")")), "null");
    EXPECT_EQ(read_file(root() / "note.md"), "# Hello");
    EXPECT_EQ(undo_label(), "Create managed file");

    // The edit goes directly to the disk, as another program would do it, so no command has
    // recorded it.
    write_file(root() / "note.md", "edited");
    EXPECT_EQ(refusal("undo_last_action", "{}"), kRollbackUnsafe);
    EXPECT_EQ(read_file(root() / "note.md"), "edited");
    // A refused undo does not use up its step: the label is still on top and canUndo stays true,
    // which lets the same undo be tried again below.
    EXPECT_EQ(undo_label(), "Create managed file");
    EXPECT_TRUE(ok("get_undo_status").root().find("canUndo")->as_bool());

    // Restoring the original bytes makes the undo acceptable again, so an edit in between does not
    // block it for good.
    write_file(root() / "note.md", "# Hello");
    ok("undo_last_action");
    EXPECT_FALSE(fs::exists(root() / "note.md"));
}

TEST_F(ManagedCreationTest, TheLargestSimpleFileIsAccepted) {
    // 256 KiB is 256 times 1024, or 262'144 bytes, exactly the limit. The refusal test sends
    // 262'145 to cover the other side. The letter x needs no JSON escape, so the characters sent
    // equal the bytes stored.
    const std::string content(262'144, 'x');
    answer("create_managed_file", in(projects_id, R"("name":"full.txt","content":")" + content + "\""));
    EXPECT_EQ(fs::file_size(root() / "Projects" / "full.txt"), 262'144u);
}

// A process killed while the content is written or flushed must leave nothing under the new name: at
// every such step the name is still free, and what was staged goes with the operation.
TEST_F(ManagedCreationTest, ANewFileTakesItsNameOnlyOnceWhole) {
    const fs::path target = root() / "Projects" / "draft.txt";
    std::vector<std::string> seen;
    // Runs in the middle of the command, at each watched file step, and notes whether the final
    // name already exists at that moment.
    const auto look = [&] { seen.push_back(fs::exists(target) ? "named" : "free"); };
    const std::string content(100'000, 'k');
    {
        // Both faults carry error 0 and the look callback, so they observe the write and flush
        // steps without failing them; the command is still expected to answer null. The inner
        // scope ends them before the file is read back.
        platform::ScopedFileFault writes(platform::FileFault{platform::FileStep::WriteFile, 0, {}, 0, false, look});
        platform::ScopedFileFault flushes(platform::FileFault{platform::FileStep::FlushFile, 0, {}, 0, false, look});
        EXPECT_EQ(answer("create_managed_file", in(projects_id, R"("name":"draft.txt","content":")" + content + "\"")),
                  "null");
    }
    // Without this check the count below would pass on an empty list, which is what a callback
    // that never ran would leave.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "named"), 0) << seen.size() << " steps";
    EXPECT_EQ(read_file(target), content);
    const fs::path staging = root() / ".vantarel" / "staging";
    // The order of the two tests matters: is_empty throws for a path that does not exist, so a
    // missing staging folder has to be accepted first.
    EXPECT_TRUE(!fs::exists(staging) || fs::is_empty(staging));
}

TEST_F(ManagedCreationTest, RefusalsChangeNothingAndKeepTheEarlierUndoStep) {
    write_file(root() / "Projects" / "taken.txt", "mine");
    // A second box over a different folder, needed for the case where an id from one box is sent
    // together with another box's id.
    const std::string other_box = [&] {
        fs::create_directory(root() / "Other");
        storage::SourceRegistration registration{root() / "Other", home, records::SourceKind::Directory, true, {}, {}};
        return storage::register_folder_source(state->managed_root, db(), registration)->box_id;
    }();
    // One view of Projects hands out every id the cases use: its own, the top folder's and its file's.
    auto view = ok("get_folder_view", R"({"boxId":")" + root_box + R"(","directoryId":")" + projects_id + "\"}");
    projects_id = std::string(view.root().find("directoryId")->as_string());
    // The first breadcrumb is the outermost folder, here the workspace folder that root_box shows.
    const std::string top = std::string(view.root().find("breadcrumbs")->as_array()[0].find("id")->as_string());
    // Projects holds only taken.txt at this point, so the first file listed is that one.
    const std::string file = std::string(view.root().find("files")->as_array()[0].find("id")->as_string());
    const std::string entry_missing =
        error_record("not_found", "This item no longer exists. Refresh the folder view.", true);
    // Answered when the id is known but does not fit the request, being a file's id or one that
    // belongs to another box. An id that was never handed out gets the record above instead.
    const std::string invalid_entry =
        error_record("validation", "This folder location is no longer valid. Open the box again.");
    // One refused command with the complete error record it must answer; what labels the row in a
    // failure message.
    struct Case {
        const char* what;
        std::string command;
        std::string arguments;
        std::string record;
    };
    // Some rows pin the order of the checks. A name of 241 letters is too long, but 240 letters
    // plus a colon, also 241 bytes, is answered as invalid, so the forbidden character is reported
    // ahead of the length. In the raw strings the Unicode escapes stay as text and are decoded as
    // JSON by the command.
    const std::vector<Case> cases = {
        {"existing name", "create_managed_file", in(projects_id, R"("name":"taken.txt","content":"x")"),
         kDestinationExists},
        {"existing folder", "create_managed_folder", in(top, R"("name":"Projects")"), kDestinationExists},
        {"device name", "create_managed_folder", in(projects_id, R"("name":"CON")"), kInvalidName},
        {"empty name", "create_managed_folder", in(projects_id, R"("name":"")"), kInvalidName},
        {"trailing space", "create_managed_file", in(projects_id, R"("name":"a ","content":"")"), kInvalidName},
        {"241 bytes", "create_managed_folder", in(projects_id, R"("name":")" + std::string(241, 'n') + "\""),
         testing::kNameTooLong},
        {"241 bytes and a device name's colon", "create_managed_file",
         in(projects_id, R"("name":")" + std::string(240, 'n') + R"(:","content":"")"), kInvalidName},
        {"reserved top name", "create_managed_folder", in(top, R"("name":"local-worlds")"), kUnsafePath},
        // Names that would show as something they are not.
        {"right-to-left override", "create_managed_file",
         in(projects_id, R"("name":"photo\u202Egnp.exe","content":"")"), kInvalidName},
        {"isolate", "create_managed_folder", in(projects_id, R"("name":"a\u2066b")"), kInvalidName},
        {"left-to-right mark", "create_managed_folder", in(projects_id, R"("name":"a\u200Eb")"), kInvalidName},
        {"Arabic letter mark", "create_managed_folder", in(projects_id, R"("name":"a\u061Cb")"), kInvalidName},
        {"zero-width space", "create_managed_folder", in(projects_id, R"("name":"a\u200Bb")"), kInvalidName},
        {"word joiner", "create_managed_file", in(projects_id, R"("name":"a\u2060b.txt","content":"")"), kInvalidName},
        {"byte-order mark", "create_managed_folder", in(projects_id, R"("name":"\uFEFFnotes")"), kInvalidName},
        {"line separator", "create_managed_folder", in(projects_id, R"("name":"a\u2028b")"), kInvalidName},
        {"paragraph separator", "create_managed_folder", in(projects_id, R"("name":"a\u2029b")"), kInvalidName},
        {"too large", "create_managed_file",
         in(projects_id, R"("name":"big.txt","content":")" + std::string(262'145, 'x') + "\""),
         error_record("validation", "A new simple file may be at most 256 KiB.")},
        {"unknown entry", "create_managed_folder", in("00000000-0000-4000-8000-000000000000", R"("name":"x")"),
         entry_missing},
        {"file as directory", "create_numbered_managed_entry", in(file, R"("kind":"directory")"), invalid_entry},
        {"another box's entry", "create_managed_folder",
         R"({"boxId":")" + other_box + R"(","directoryId":")" + projects_id + R"(","name":"x"})", invalid_entry},
        {"no such box", "create_managed_folder",
         R"({"boxId":"00000000-0000-4000-8000-000000000000","directoryId":")" + projects_id + R"(","name":"x"})",
         testing::kNotFound},
    };
    // Puts a known earlier step on the undo slot, so a refusal that cleared or replaced it would
    // change the label. The snapshots follow once the preparations are complete, so only the cases
    // can make them differ.
    seed_undo_entry();
    const auto before_disk = top_level();
    const std::string before_rows = stored();
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(c.command, c.arguments), c.record) << c.what;
        EXPECT_EQ(undo_label(), testing::kEarlierChange) << c.what;
    }
    EXPECT_EQ(top_level(), before_disk);
    EXPECT_EQ(stored(), before_rows);
    EXPECT_EQ(read_file(root() / "Projects" / "taken.txt"), "mine");
    // Checked separately because top_level does not look inside Projects.
    EXPECT_FALSE(fs::exists(root() / "Projects" / "big.txt"));
}

TEST_F(ManagedCreationTest, NumberedEntriesTakeTheFirstFreeNumber) {
    // Numbers 1 and 2 are taken by files with different extensions and the answer is 3, so a
    // number counts as used whatever the extension. For folders 1 and 3 are taken and the answer
    // is 2: the gap is filled rather than the highest number continued.
    write_file(root() / "Projects" / "NewFile(1).md", "");
    write_file(root() / "Projects" / "NewFile(2).txt", "");
    fs::create_directory(root() / "Projects" / "NewFolder(1)");
    fs::create_directory(root() / "Projects" / "NewFolder(3)");
    EXPECT_EQ(answer("create_numbered_managed_entry", in(projects_id, R"("kind":"file")")),
              R"j({"kind":"file","name":"NewFile(3).md","page":0})j");
    EXPECT_EQ(fs::file_size(root() / "Projects" / "NewFile(3).md"), 0u);
    EXPECT_EQ(undo_label(), "Create numbered managed item");
    // The raw string needs its own delimiter, because the name ends in a closing parenthesis
    // followed by a quote, which would end a plain raw string early.
    EXPECT_EQ(answer("create_numbered_managed_entry", in(projects_id, R"("kind":"directory")")),
              R"j({"kind":"directory","name":"NewFolder(2)","page":0})j");

    ok("undo_last_action");
    EXPECT_FALSE(fs::exists(root() / "Projects" / "NewFolder(2)"));
    EXPECT_TRUE(fs::exists(root() / "Projects" / "NewFile(3).md"));  // only the last step is undone
}

// The 24th entry of the view is on the first page, the 25th on the second; at the top of the workspace
// folder the reserved names the view hides are not counted.
TEST_F(ManagedCreationTest, TheAnsweredPageIsTheOneThatListsTheNewEntry) {
    fs::create_directories(root() / "local-worlds");
    // This name sorts ahead of NewFolder, so counting it would move the first new folder from 24th
    // to 25th place and change the answered page.
    fs::create_directories(root() / ".vantarel");
    // Counts the visible folders that sort ahead of the new one. Projects comes after NewFolder
    // and is left out, as are reserved names and plain files.
    auto folders_before_new = [&] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(root()))
            if (entry.is_directory() && !managed_fs::is_reserved_managed_name(entry.path().filename().string()) &&
                entry.path().filename().string() < "NewFolder")
                ++count;
        return count;
    };
    // Adds A100, A101 and so on until exactly 23 folders come first, whatever the workspace
    // already held. NewFolder(1) is then the 24th entry and the last on page 0.
    for (int i = 0; folders_before_new() < 23; ++i) fs::create_directory(root() / ("A" + std::to_string(100 + i)));
    EXPECT_EQ(answer("create_numbered_managed_entry", in(directory_id(), R"("kind":"directory")")),
              R"j({"kind":"directory","name":"NewFolder(1)","page":0})j");
    // With A999 and NewFolder(1) added to the 23, 25 folders now precede NewFolder(2), which puts
    // it on the second page, numbered 1.
    fs::create_directory(root() / "A999");
    EXPECT_EQ(answer("create_numbered_managed_entry", in(directory_id(), R"("kind":"directory")")),
              R"j({"kind":"directory","name":"NewFolder(2)","page":1})j");
}

TEST_F(ManagedCreationTest, AFolderBoxIsPlacedOnTheChosenCellAndUndoRemovesBoth) {
    const std::string before_rows = stored();
    auto box = ok("create_managed_folder_box", cell(1, 0, 2, q("Research")));
    // A reference into the parsed answer, so box has to stay alive as long as b is used.
    const json::Value& b = box.root();
    EXPECT_EQ(b.find("name")->as_string(), "Research");
    EXPECT_EQ(b.find("roomId")->as_string(), home);
    EXPECT_EQ(b.find("color")->as_string(), "#2F7664");
    EXPECT_EQ(b.find("size")->as_string(), "normal");
    EXPECT_EQ(b.find("gridX")->as_uint(), 1u);
    EXPECT_EQ(b.find("gridY")->as_uint(), 0u);
    EXPECT_EQ(b.find("gridZ")->as_uint(), 2u);
    EXPECT_EQ(b.find("rotationQuarterTurns")->as_uint(), 0u);
    EXPECT_EQ(b.find("revision")->as_uint(), 1u);
    EXPECT_EQ(b.find("status")->as_string(), "available");
    EXPECT_EQ(b.find("sourceKind")->as_string(), "directory");
    EXPECT_TRUE(b.find("managed")->as_bool());
    EXPECT_TRUE(fs::is_directory(root() / "Research"));
    // Follows the new box to its source row and joins two columns into one text: managed is 1 and
    // status is available, giving "1available".
    EXPECT_EQ(
        one("SELECT managed || status FROM folder_sources WHERE id = (SELECT folder_source_id FROM boxes WHERE id = '" +
            std::string(b.find("id")->as_string()) + "')"),
        "1available");
    EXPECT_EQ(undo_label(), "Create managed folder object");

    ok("undo_last_action");
    EXPECT_FALSE(fs::exists(root() / "Research"));
    // Comparing with the snapshot from before the command shows that both the box row and its
    // source row are gone, not just the folder.
    EXPECT_EQ(stored(), before_rows);
}

TEST_F(ManagedCreationTest, BoxesWithoutANameTakeTheNextNumber) {
    fs::create_directory(root() / "NewFolder(1)");
    fs::create_directory(root() / "NewFolder(2)");
    write_file(root() / "NewFile(1).md", "");
    // No name is passed, so the command picks one: folders 1 and 2 exist, which gives 3. Files are
    // numbered apart from folders, so the next command gives 2. The two boxes use different cells,
    // because an occupied one would be refused.
    EXPECT_EQ(ok("create_managed_folder_box", cell(1, 0, 1)).root().find("name")->as_string(), "NewFolder(3)");
    auto file = ok("create_managed_file_box", cell(2, 0, 1));
    EXPECT_EQ(file.root().find("name")->as_string(), "NewFile(2).md");
    EXPECT_EQ(file.root().find("sourceKind")->as_string(), "file");
    EXPECT_EQ(fs::file_size(root() / "NewFile(2).md"), 0u);
    EXPECT_EQ(undo_label(), "Create managed file object");

    // Written to since: the undo keeps the file, the box and the undo step.
    write_file(root() / "NewFile(2).md", "text");
    EXPECT_EQ(refusal("undo_last_action", "{}"), kRollbackUnsafe);
    EXPECT_EQ(count("boxes", "id = '" + std::string(file.root().find("id")->as_string()) + "'"), "1");
    EXPECT_EQ(undo_label(), "Create managed file object");
}

TEST_F(ManagedCreationTest, BoxRefusalsLeaveNoItemNoRowAndTheEarlierUndoStep) {
    // Provides both a taken name and a taken cell for the cases below. The undo entry is seeded
    // afterwards so that it, and not this creation, is the latest step.
    ok("create_managed_folder_box", cell(3, 0, 3, q("First")));
    seed_undo_entry();
    const std::string placement_occupied = error_record("conflict", "An object already occupies this position.", true);
    struct Case {
        const char* what;
        std::string command;
        std::string arguments;
        std::string record;
    };
    // The cases aim to break one rule at a time: the taken name is tried on a free cell and the
    // taken cell with a free name. The floating case asks for height 1 over a cell with nothing
    // beneath it.
    const std::vector<Case> cases = {
        {"existing name", "create_managed_folder_box", cell(1, 0, 1, q("First")), kDestinationExists},
        {"reserved name", "create_managed_folder_box", cell(1, 0, 1, q("local-worlds")), kUnsafePath},
        {"device name", "create_managed_file_box", cell(1, 0, 1, q("CON")), kInvalidName},
        {"empty name", "create_managed_folder_box", cell(1, 0, 1, q("")), kInvalidName},
        {"right-to-left override", "create_managed_file_box", cell(1, 0, 1, q("photo\\u202Egnp.exe")), kInvalidName},
        {"zero-width space", "create_managed_folder_box", cell(1, 0, 1, q("a\\u200Bb")), kInvalidName},
        {"occupied cell", "create_managed_folder_box", cell(3, 0, 3, q("Second")), placement_occupied},
        {"occupied cell, file", "create_managed_file_box", cell(3, 0, 3), placement_occupied},
        {"floating", "create_managed_folder_box", cell(1, 1, 1, q("Second")),
         error_record("validation", "This object would float or overhang.")},
        {"outside the grid", "create_managed_folder_box", cell(-1, 0, 1, q("Second")),
         error_record("validation", "This position is outside the room grid.")},
        {"no such room", "create_managed_folder_box",
         R"({"name":"Second","roomId":"00000000-0000-4000-8000-000000000000","gridX":1,"gridY":0,"gridZ":1})",
         testing::kNotFound},
    };
    const auto before_disk = top_level();
    const std::string before_rows = stored();
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(c.command, c.arguments), c.record) << c.what;
        EXPECT_EQ(undo_label(), testing::kEarlierChange) << c.what;
        // Disk and rows are compared after each case, so a leftover is reported under the case
        // that caused it.
        EXPECT_EQ(top_level(), before_disk) << c.what;
        EXPECT_EQ(stored(), before_rows) << c.what;
    }
}

TEST_F(ManagedCreationTest, IllTypedCellsAreRefusedBeforeTheBracket) {
    seed_undo_entry();
    // A fraction and a quoted number: neither may be rounded or converted to a cell. The JSON is
    // written by hand because cell() accepts only integers.
    for (const char* grid_x : {"2.5", "\"2\""}) {
        const std::string arguments =
            R"({"name":"X","roomId":")" + home + R"(","gridX":)" + grid_x + R"(,"gridY":0,"gridZ":1})";
        EXPECT_NE(refusal("create_managed_folder_box", arguments).find("gridX"), std::string::npos) << grid_x;
    }
    EXPECT_FALSE(fs::exists(root() / "X"));
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

TEST_F(ManagedCreationTest, WithoutAWorkspaceTheBoxCommandsAreReadOnly) {
    // From here on root() has nothing to return. The arguments can still be built, because in()
    // and cell() use only ids saved earlier, and the comparison is limited to database rows.
    state->managed_root.reset();
    const auto before_rows = stored();
    EXPECT_EQ(refusal("create_managed_folder_box", cell(1, 0, 1, q("X"))), kReadOnly);
    EXPECT_EQ(refusal("create_managed_file_box", cell(1, 0, 1)), kReadOnly);
    EXPECT_EQ(refusal("create_managed_folder", in(projects_id, R"("name":"x")")), kReadOnly);
    EXPECT_EQ(stored(), before_rows);
}

// The empty object lacks every argument these commands need, so receiving the blocked record
// instead of an argument error shows that the world is checked first.
TEST_F(ManagedCreationTest, AnInternetWorldRefusesEveryCreationBeforeItsArguments) {
    show_internet_world();
    for (const char* command : {"create_managed_folder", "create_managed_file", "create_numbered_managed_entry",
                                "create_managed_folder_box", "create_managed_file_box"})
        EXPECT_EQ(refusal(command, "{}"), testing::kLocalAccessBlocked) << command;
}

// Crash consistency: whichever step fails, the disk, the rows and the undo slot are as before.
TEST_F(ManagedCreationTest, AFailedStepLeavesNothingOfTheBoxCommand) {
    seed_undo_entry();
    const auto before_disk = top_level();
    const std::string before_rows = stored();
    const auto expect_before = [&](const char* what) {
        EXPECT_EQ(top_level(), before_disk) << what;
        EXPECT_EQ(stored(), before_rows) << what;
        EXPECT_EQ(undo_label(), testing::kEarlierChange) << what;
    };
    // Each round lets step earlier changes pass and fails the next one with EIO, so the first and
    // then the second disk change of the command is hit. The fault ends with the round, leaving
    // the next one a fresh start.
    for (unsigned step = 0; step < 2; ++step) {
        platform::ScopedFileFault fault(platform::FileFault{platform::FileStep::AnyChange, EIO, {}, step, true});
        const std::string refused = refusal("create_managed_folder_box", cell(1, 0, 1, q("Crash")));
        EXPECT_NE(refused.find("\"code\":\"io\""), std::string::npos) << refused;
        // Confirms that the injected error was really reached, so the refusal can be put down to
        // this step.
        EXPECT_EQ(fault.failures(), 1u) << step;
        expect_before("disk step");
    }

    // The database step aborts: the new folder is taken away again.
    exec("CREATE TEMP TRIGGER refuse_box BEFORE INSERT ON main.boxes BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const std::string refused = refusal("create_managed_folder_box", cell(1, 0, 1, q("Crash")));
    EXPECT_NE(refused.find("\"code\":\"database\""), std::string::npos) << refused;
    expect_before("database step");

    // ... and when the folder cannot be taken away either, that failure is answered and it stays.
    {
        // The insert still fails because of the trigger, and now the removal of Crash fails too.
        // The answer carries the io code of the failed clean-up instead of the database code seen
        // above.
        platform::ScopedFileFault fault(platform::FileFault{platform::FileStep::Remove, EIO, "Crash"});
        const std::string kept = refusal("create_managed_folder_box", cell(1, 0, 1, q("Crash")));
        EXPECT_NE(kept.find("\"code\":\"io\""), std::string::npos) << kept;
    }
    // expect_before does not fit here, since the disk now holds one folder more than the snapshot.
    // The rows and the undo label must still match the state before the command.
    EXPECT_TRUE(fs::is_directory(root() / "Crash"));
    EXPECT_EQ(stored(), before_rows);
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

}  // namespace
}  // namespace vantarel::commands
