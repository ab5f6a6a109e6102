// Folder views and text documents, called as the interface calls them.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "storage/registration/source_registration.hpp"
#include "storage/startup_test_support.hpp"
#include "support/command_test_support.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;

// Drives the folder view and text document commands against real files under the managed root. A
// test writes files, registers their folder or file as a source to get a box id, asks for the
// folder view, and takes file and folder identifiers out of the returned JSON. Those identifiers
// go into the read command, and reading an editable document yields an edit session id, which is
// what a save names in place of a path. Each step needs the identifier from the step before it, so
// the order is fixed. Saves are checked against the bytes on disk as well as the reply.
class FolderCommandsTest : public testing::CommandTest {
protected:
    // Registers the path as a source of the default world and answers the id of its box. The
    // failure is an EXPECT because ASSERT cannot be used in a function that returns a value, so a
    // failed registration gives an empty id and the test runs on. The message is streamed only
    // when the expectation fails, so error() is read only when there is one.
    std::string box_for(const fs::path& path, records::SourceKind kind, bool managed) {
        storage::SourceRegistration registration{path, world_id(), kind, managed, {}, {}};
        auto box = storage::register_folder_source(state->managed_root, db(), registration);
        EXPECT_TRUE(box) << box.error().log_text();
        return box ? box->box_id : std::string();
    }
    // Parents are created first because an ofstream does not create directories. An existing file
    // is truncated and rewritten in place, so the tests also use this to play another program
    // changing an open document.
    static void write(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Binary mode keeps the byte order mark and the CRLF pairs visible to the comparison. A file
    // that cannot be opened reads as an empty string.
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // An absent, null or non-string member becomes "<missing>", so a comparison fails with a
    // readable value instead of following a null pointer.
    static std::string text(const json::Document& doc, const char* key) {
        const json::Value* v = doc.root().find(key);
        return v && v->is_string() ? std::string(v->as_string()) : std::string("<missing>");
    }
    // The identifier of the named file entry of a folder view.
    static std::string file_id(const json::Document& view, std::string_view name) {
        // Expects a view with a "files" array whose entries all have a name and an id. Names are
        // compared exactly, case included.
        for (const auto& file : view.root().find("files")->as_array()) {
            if (file.find("name")->as_string() == name) return std::string(file.find("id")->as_string());
        }
        return "<none>";
    }
    // The directory is pasted in as raw JSON, so the default asks for the box's own folder with a
    // null, and a caller with an identifier must bring the quotes: box b1 and "d1" with its quotes
    // give {"boxId":"b1","directoryId":"d1"}.
    std::string view_args(const std::string& box, const std::string& directory = "null") {
        return R"({"boxId":")" + box + R"(","directoryId":)" + directory + "}";
    }
    fs::path workspace() { return *state->managed_root; }
};

TEST_F(FolderCommandsTest, ListsAPageOfTheBoxFolder) {
    const fs::path folder = workspace() / "Notes";
    write(folder / "b.txt", "b");
    write(folder / "A.txt", "a");
    fs::create_directory(folder / "z");
    const auto box = box_for(folder, records::SourceKind::Directory, true);
    auto view = ok("get_folder_view", view_args(box));
    EXPECT_EQ(text(view, "boxId"), box);
    // The box's own folder is the top of the view, so no parent is offered even though the
    // directory has one on disk.
    EXPECT_TRUE(view.root().find("parentId")->is_null());
    // Files and folders are counted together: A.txt, b.txt and z make 3.
    EXPECT_EQ(view.root().find("totalEntryCount")->as_uint(), 3u);
    EXPECT_EQ(view.root().find("folders")->as_array()[0].find("name")->as_string(), "z");
    EXPECT_EQ(view.root().find("breadcrumbs")->as_array()[0].find("name")->as_string(), "Notes");
    EXPECT_TRUE(view.root().find("managed")->as_bool());
    EXPECT_NE(file_id(view, "A.txt"), "<none>");
}

// Two boxes' views are shown at once: the second leaves the first one's identifiers valid, and neither
// box accepts the other's.
TEST_F(FolderCommandsTest, IdentifiersOfAnEarlierViewStayValidAndAnotherBoxsAreRefused) {
    const fs::path one = workspace() / "One";
    const fs::path two = workspace() / "Two";
    fs::create_directories(one / "inner");
    fs::create_directories(two);
    const auto box_one = box_for(one, records::SourceKind::Directory, true);
    const auto box_two = box_for(two, records::SourceKind::Directory, true);
    auto first = ok("get_folder_view", view_args(box_one));
    const std::string inner = std::string(first.root().find("folders")->as_array()[0].find("id")->as_string());
    auto second = ok("get_folder_view", view_args(box_two));
    auto inside = ok("get_folder_view", view_args(box_one, '"' + inner + '"'));
    EXPECT_EQ(text(inside, "directoryId"), inner);
    // Breadcrumb 0 is the box's folder One, and 1 is the folder that was asked for.
    EXPECT_EQ(inside.root().find("breadcrumbs")->as_array()[1].find("name")->as_string(), "inner");
    // An identifier nobody registered gets the advice to refresh. One that is registered but
    // belongs to another box gets a different message, checked below.
    auto missing = err("get_folder_view", view_args(box_one, R"("not-handed-out")"));
    EXPECT_EQ(text(missing, "code"), "not_found");
    EXPECT_EQ(text(missing, "message"), "This item no longer exists. Refresh the folder view.");
    // The root folder of a view has an identifier too, so this is a real one, valid for box two
    // only.
    const std::string two_id = text(second, "directoryId");
    auto invalid = err("get_folder_view", view_args(box_one, '"' + two_id + '"'));
    EXPECT_EQ(text(invalid, "message"), "This folder location is no longer valid. Open the box again.");
}

TEST_F(FolderCommandsTest, AFileBoxHasNoFolderView) {
    write(workspace() / "one.txt", "x");
    const auto box = box_for(workspace() / "one.txt", records::SourceKind::File, true);
    EXPECT_EQ(text(err("get_folder_view", view_args(box)), "message"), "Choose an existing, readable folder.");
    // An unknown box and a box of the wrong kind are told apart by their messages.
    EXPECT_EQ(text(err("get_folder_view", view_args("no-such-box")), "message"), "This object no longer exists.");
}

TEST_F(FolderCommandsTest, ReadsEditsAndSavesADocumentOfTheView) {
    const fs::path folder = workspace() / "Docs";
    // The file starts with a UTF-8 byte order mark and uses CRLF. Neither reaches the reader, and
    // both have to come back when the document is saved.
    write(folder / "n.md",
          "\xEF\xBB\xBF"
          "one\r\ntwo");
    const auto box = box_for(folder, records::SourceKind::Directory, true);
    auto view = ok("get_folder_view", view_args(box));
    auto doc = ok("read_folder_document", R"({"boxId":")" + box + R"(","fileId":")" + file_id(view, "n.md") + R"("})");
    EXPECT_EQ(text(doc, "content"), "one\ntwo");
    EXPECT_EQ(text(doc, "format"), "markdown");
    // The session id read next means something only for an editable document, so the test stops
    // here if it is not.
    ASSERT_TRUE(doc.root().find("editable")->as_bool());
    const std::string session = text(doc, "editSessionId");

    // In the raw string each \n stays a backslash and an n, which the JSON parser turns into a
    // line feed. The draft is therefore three lines joined by plain LF.
    auto saved = ok("save_text_document", R"({"editSessionId":")" + session + R"(","content":"one\ntwo\nthree"})");
    EXPECT_EQ(text(saved, "editSessionId"), session);
    // The new line break is written as CRLF like the one already there, and the byte order mark is
    // back in front.
    EXPECT_EQ(read(folder / "n.md"),
              "\xEF\xBB\xBF"
              "one\r\ntwo\r\nthree");

    // The session now stands for the text it saved last, so this write makes the file differ from
    // what the session knows, and the next save must be refused without touching it.
    write(folder / "n.md", "edited by another program");
    auto conflict = err("save_text_document", R"({"editSessionId":")" + session + R"(","content":"mine"})");
    EXPECT_EQ(text(conflict, "message"),
              "This file changed outside Vantarel after you opened it. Your draft was not saved; close and reopen "
              "the document to load the current file.");
    EXPECT_EQ(read(folder / "n.md"), "edited by another program");
    // A well-formed identifier that this test was never given, so the refusal is about the unknown
    // session and not about the shape of the id.
    auto unknown =
        err("save_text_document", R"({"editSessionId":"b0d3c7a4-4a59-4c43-8d7f-3f25e1f1c0aa","content":"x"})");
    EXPECT_EQ(text(unknown, "message"),
              "This text-editing session expired. Close and reopen the document before saving.");
}

// What the folder holds, by name, so that a temporary sibling left behind would show.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // A directory iterator gives entries in no fixed order, so the names are sorted before they
    // are compared with a list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FolderCommandsTest, ASaveKeepsTheFilesModeAndARefusedSaveLeavesTheFolderAsItWas) {
    const fs::path folder = workspace() / "Private";
    write(folder / "keys.txt", "one");
    write(folder / "locked.txt", "fixed");
    // Owner-only access is narrower than what a newly created file commonly gets, so a save that
    // lost the mode would show in the stat check below.
    ASSERT_EQ(::chmod((folder / "keys.txt").c_str(), 0600), 0);
    const auto box = box_for(folder, records::SourceKind::Directory, true);
    auto view = ok("get_folder_view", view_args(box));
    const auto open = [&](std::string_view name) {
        return text(
            ok("read_folder_document", R"({"boxId":")" + box + R"(","fileId":")" + file_id(view, name) + R"("})"),
            "editSessionId");
    };
    const std::string keys = open("keys.txt");
    const std::string locked = open("locked.txt");
    // Write permission goes away only after the session was opened. The bytes stay the same, so
    // the save is answered with "io" and not with "conflict".
    ASSERT_EQ(::chmod((folder / "locked.txt").c_str(), 0444), 0);

    ok("save_text_document", R"({"editSessionId":")" + keys + R"(","content":"two"})");
    EXPECT_EQ(read(folder / "keys.txt"), "two");
    struct stat info {};
    ASSERT_EQ(::stat((folder / "keys.txt").c_str(), &info), 0);
    // st_mode also holds the file type. The mask drops it and keeps the permission, set-id and
    // sticky bits: 0100600 & 07777 is 0600.
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    auto refused = err("save_text_document", R"({"editSessionId":")" + locked + R"(","content":"changed"})");
    EXPECT_EQ(text(refused, "code"), "io");
    EXPECT_EQ(read(folder / "locked.txt"), "fixed");

    write(folder / "keys.txt", "changed by another program");
    auto conflict = err("save_text_document", R"({"editSessionId":")" + keys + R"(","content":"three"})");
    EXPECT_EQ(text(conflict, "code"), "conflict");
    EXPECT_EQ(read(folder / "keys.txt"), "changed by another program");
    // By now one save has succeeded, one failed on permissions and one on a conflict, and only the
    // two documents may be in the folder.
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"keys.txt", "locked.txt"}));
}

TEST_F(FolderCommandsTest, ASavedDocumentReachesTheManagedMirrorAndAFailedMirrorIsOnlyLogged) {
    const fs::path folder = workspace() / "Notes";
    write(folder / "n.txt", "one");
    const auto box = box_for(folder, records::SourceKind::Directory, true);
    auto view = ok("get_folder_view", view_args(box));
    auto doc = ok("read_folder_document", R"({"boxId":")" + box + R"(","fileId":")" + file_id(view, "n.txt") + R"("})");
    const std::string session = text(doc, "editSessionId");

    std::vector<std::vector<fs::path>> told;
    bool mirror_fails = false;
    states.managed_mirror = std::make_shared<dispatch::ManagedMirrorServices>();
    // The callback records the paths it is given. It holds mirror_fails by reference, so setting
    // the flag later changes the outcome of the next save without installing another mirror.
    states.managed_mirror->apply_path_changes = [&](const storage::LocalState&,
                                                    std::vector<fs::path> paths) -> Result<void> {
        told.push_back(std::move(paths));
        if (mirror_fails) return Unexpected(CoreError(ErrorKind::CommandUnavailable));
        return {};
    };
    ok("save_text_document", R"({"editSessionId":")" + session + R"(","content":"two"})");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::vector<fs::path>{folder / "n.txt"});

    // A refused save tells the mirror nothing.
    err("save_text_document", R"({"editSessionId":")" + session + R"(","content":"a\u0000b"})");
    EXPECT_EQ(told.size(), 1u);

    mirror_fails = true;
    storage::testing::LogWatch log;
    // The mirror's failure neither fails nor undoes the save: the reply is a success, the file has
    // the new text, and one log record is the trace of it.
    auto saved = ok("save_text_document", R"({"editSessionId":")" + session + R"(","content":"three"})");
    EXPECT_EQ(text(saved, "content"), "three");
    EXPECT_EQ(read(folder / "n.txt"), "three");
    EXPECT_EQ(log.count("text_document.managed_sync"), 1u);
}

// A FIFO, socket or device named like a document is refused at once and never waited on, so the text
// commands behind it go on; a link is read as the file it leads to.
TEST_F(FolderCommandsTest, OnlyRegularFilesAreReadAndNothingElseEverBlocks) {
    const fs::path folder = workspace() / "Mixed";
    write(folder / "real.txt", "real");
    // Opening a FIFO for reading normally waits until a writer opens it. There is no writer here,
    // so a plain open would hang the test.
    ASSERT_EQ(::mkfifo((folder / "notes.txt").c_str(), 0600), 0);
    fs::create_symlink(folder / "real.txt", folder / "linked.txt");
    const auto box = box_for(folder, records::SourceKind::Directory, true);
    auto view = ok("get_folder_view", view_args(box));
    const auto read_args = [&](std::string_view name) {
        return R"({"boxId":")" + box + R"(","fileId":")" + file_id(view, name) + R"("})";
    };
    EXPECT_EQ(text(err("read_folder_document", read_args("notes.txt")), "message"),
              "Choose an existing, readable file.");
    EXPECT_EQ(text(ok("read_folder_document", read_args("linked.txt")), "content"), "real");
    auto real = ok("read_folder_document", read_args("real.txt"));
    EXPECT_EQ(text(real, "content"), "real");

    // A document replaced by a FIFO since it was read is refused at once when it is saved.
    const std::string session = text(real, "editSessionId");
    // mkfifo fails when the path exists, so the document is removed first.
    fs::remove(folder / "real.txt");
    ASSERT_EQ(::mkfifo((folder / "real.txt").c_str(), 0600), 0);
    // The answer comes from the check on the final path, not from the comparison with the text
    // that was read, so it is not the conflict message.
    auto refused = err("save_text_document", R"({"editSessionId":")" + session + R"(","content":"mine"})");
    EXPECT_EQ(text(refused, "message"),
              "The write action was stopped because the final path is not safely inside the active Vantarel "
              "workspace.");
}

TEST_F(FolderCommandsTest, RefusesADocumentOverOneMebibyte) {
    const fs::path folder = workspace() / "Big";
    // 1 MiB is 1024 * 1024 = 1,048,576 bytes, so this file is a single byte over it.
    write(folder / "big.log", std::string(1'048'577, 'x'));
    const auto box = box_for(folder, records::SourceKind::Directory, true);
    auto view = ok("get_folder_view", view_args(box));
    auto refused =
        err("read_folder_document", R"({"boxId":")" + box + R"(","fileId":")" + file_id(view, "big.log") + R"("})");
    EXPECT_EQ(text(refused, "message"),
              "This text document is larger than 1 MiB and cannot be read safely in the 3D world.");
}

TEST_F(FolderCommandsTest, ReadsAFileSourceAndRefusesAFolderSource) {
    const fs::path outside = dir / "outside";
    write(outside / "readme.txt", "hello");
    const auto file_box = box_for(outside / "readme.txt", records::SourceKind::File, false);
    auto doc = ok("read_source_document", R"({"id":")" + file_box + R"("})");
    EXPECT_EQ(text(doc, "content"), "hello");
    // The source is registered as not managed, and its document comes back read-only: there is no
    // edit session, hence nothing a save could name.
    EXPECT_FALSE(doc.root().find("editable")->as_bool());
    EXPECT_TRUE(doc.root().find("editSessionId")->is_null());

    const auto folder_box = box_for(outside, records::SourceKind::Directory, false);
    EXPECT_EQ(text(err("read_source_document", R"({"id":")" + folder_box + R"("})"), "code"),
              "unsupported_text_document");
}

}  // namespace
}  // namespace vantarel::commands
