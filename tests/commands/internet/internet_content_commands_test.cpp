// Browsing and saving the content of an open internet world through its commands: folder pages and
// breadcrumbs, content records by kind, and saves through the save dialog that never leave a half
// written destination.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "internet/internet_sessions.hpp"
#include "internet/session_downloads.hpp"
#include "platform/dialogs.hpp"
#include "support/command_test_support.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::testing {
namespace {

namespace fs = std::filesystem;
using internet::InternetSessionEntry;
using internet::InternetWorldSession;
using records::InternetContentKind;

// Ends in a slash because session and entry ids follow directly, as in the media address expected
// for "clip".
constexpr const char* kMediaBase = "http://vantarel-media.localhost:4321/";
constexpr const char* kAppOrigin = "http://127.0.0.1:4321";
// Replies are compared as whole strings, so the order of the keys and the spacing are part of what
// these constants fix.
const std::string kInvalid =
    R"({"code":"validation","message":"This internet-world content item is invalid or no longer belongs to the active object.","retryable":false})";
const std::string kExpired =
    R"({"code":"not_found","message":"This temporary internet-world session is no longer active.","retryable":false})";
const std::string kDownloadFailed =
    R"({"code":"io","message":"Vantarel could not save this download at the selected destination.","retryable":true})";

// Builds sessions by hand and installs them in the service, so the commands run without a web
// server. File dialogs are scripted: a test queues the answer before it calls a command that
// saves.
class InternetContentCommands : public CommandTest {
protected:
    InternetContentCommands() {
        service = internet::prepare_internet_session_root(data.path(), states.local_access,
                                                          internet::MediaSite{kMediaBase, kAppOrigin});
        states.remote_world = service;
        // The dialogs object is shared with the application services, so answers queued by a test
        // reach the command and the dialogs it shows can be inspected afterwards.
        states.app = std::make_shared<dispatch::ApplicationServices>(
            dispatch::ApplicationServices{dialogs, nullptr, nullptr, [] { return IoError{}; }});
    }

    // Links an entry in both directions, through its own parent_id and through the parent's list
    // of children. The order of the calls is the order of that list. The returned reference points
    // into s, so it can be completed in place.
    InternetSessionEntry& add(InternetWorldSession& s, std::string id, std::string object,
                              std::optional<std::string> parent, bool is_file,
                              InternetContentKind kind = InternetContentKind::Download) {
        InternetSessionEntry e;
        e.id = id;
        e.object_id = std::move(object);
        e.name = "name-" + id;
        e.mime_type = "text/plain";
        e.parent_id = parent;
        e.is_file = is_file;
        e.content_kind = kind;
        // A folder gets a list only when something is added below it, which is why "deep" needs
        // one made for it.
        if (parent) s.children[*parent].push_back(id);
        // The id was only copied into the entry above, so it can still serve as the key here.
        return s.entries[id] = std::move(e);
    }
    // Adds an entry of box-a with real bytes on disk, in a file named after its id. The session
    // folder must be set before this is called.
    InternetSessionEntry& file(InternetWorldSession& s, std::string id, std::string parent, InternetContentKind kind,
                               const std::string& bytes) {
        InternetSessionEntry& e = add(s, id, "box-a", parent, true, kind);
        e.local_file = s.session_folder.path() / id;
        // The temporary stream is closed at the end of the statement, so the bytes are on disk
        // before a command reads them.
        std::ofstream(*e.local_file, std::ios::binary) << bytes;
        e.size_bytes = bytes.size();
        return e;
    }
    // box-a: root / sub / deep, 25 entries in root (sub, 23 files, blob last); box-b: its own root.
    void open_world(int root_files = 25) {
        InternetWorldSession s;
        s.session_id = "session-1";
        s.package_role = "world";
        s.session_folder = std::move(*service->create_session_folder());
        add(s, "root-a", "box-a", std::nullopt, false);
        add(s, "sub", "box-a", "root-a", false);
        add(s, "deep", "box-a", "sub", false);
        s.children["deep"];  // an empty list of its own
        add(s, "root-b", "box-b", std::nullopt, false);
        s.object_roots = {{"box-a", "root-a"}, {"box-b", "root-b"}};
        // Two of the root's entries are "sub" and "blob", so 25 needs 23 files here.
        for (int i = 0; i < root_files - 2; ++i) add(s, "f" + std::to_string(i), "box-a", "root-a", true);
        file(s, "notes", "sub", InternetContentKind::Text, "hello");
        file(s, "clip", "sub", InternetContentKind::Video, "video");
        // One byte more than 1,048,576, while "exact" below has just that size; together they fix
        // both sides of the text limit.
        file(s, "big", "sub", InternetContentKind::Text, std::string(1'048'577, 'x'));
        file(s, "exact", "sub", InternetContentKind::Text, std::string(1'048'576, 'y'));
        // The byte C3 opens a two-byte UTF-8 sequence and '(' cannot continue it, so this file is
        // not valid text.
        file(s, "bad", "sub", InternetContentKind::Text, "\xC3(");
        // Added after the others, which makes it the 25th entry of the root and puts it alone on
        // the second page.
        file(s, "blob", "root-a", InternetContentKind::Download, std::string(2048, 'b'));
        ASSERT_TRUE(service->install_internet_session(std::move(s), states.local_access->exclusive()));
    }
    // Returns the JSON of an answer and of a refusal alike, so one helper serves both kinds of
    // check.
    std::string view(const std::string& object, const std::string& folder, int page) {
        return call("get_internet_folder_view", R"({"sessionId":"session-1","objectId":")" + object +
                                                    R"(","directoryId":")" + folder + R"(","page":)" +
                                                    std::to_string(page) + "}")
            .json;
    }
    // The object is fixed to box-a, so entries of box-b cannot be reached through this helper.
    dispatch::Reply content(const std::string& entry, const std::string& session = "session-1") {
        return call("get_internet_content",
                    R"({"sessionId":")" + session + R"(","objectId":"box-a","entryId":")" + entry + R"("})");
    }
    dispatch::Reply save(const std::string& entry) {
        return call("choose_and_download_internet_content",
                    R"({"sessionId":"session-1","objectId":"box-a","entryId":")" + entry + R"("})");
    }

    TempDir data;
    TempDir downloads;
    // Has to be initialised before the constructor body, which hands it to the application
    // services.
    std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
    std::shared_ptr<internet::InternetWorldService> service;
};

TEST_F(InternetContentCommands, FolderPagesHoldTwentyFourEntriesWithTheirBreadcrumbs) {
    open_world();
    const auto first = parsed(view("box-a", "root-a", 0));
    // 25 entries at 24 to a page make two pages. Folders and files share the 24 places, hence 1
    // folder and 23 files on the first.
    EXPECT_EQ(first.root().find("pageCount")->as_uint(), 2u);
    EXPECT_EQ(first.root().find("totalEntryCount")->as_uint(), 25u);
    EXPECT_TRUE(first.root().find("parentId")->is_null());
    EXPECT_EQ(first.root().find("folders")->as_array().size(), 1u);
    EXPECT_EQ(first.root().find("files")->as_array().size(), 23u);
    EXPECT_EQ(
        view("box-a", "root-a", 1),
        R"({"boxId":"box-a","directoryId":"root-a","parentId":null,"breadcrumbs":[{"id":"root-a","name":"name-root-a"}],)"
        R"("folders":[],"files":[{"id":"blob","name":"name-blob","sizeBytes":2048,"modifiedAt":null,"isLink":false,)"
        R"("thumbnailDataUrl":null}],"page":1,"pageCount":2,"totalEntryCount":25,"managed":false})");
    // Pages count from 0, so with two pages the number 2 is already past the end.
    EXPECT_EQ(view("box-a", "root-a", 2), kInvalid);

    const auto deep = parsed(view("box-a", "deep", 0));
    const auto& crumbs = deep.root().find("breadcrumbs")->as_array();
    // The trail runs from the root down to the folder itself: root-a, sub, deep. The indexing
    // below needs all three.
    ASSERT_EQ(crumbs.size(), 3u);
    EXPECT_EQ(crumbs[0].find("id")->as_string(), "root-a");
    EXPECT_EQ(crumbs[2].find("id")->as_string(), "deep");
    EXPECT_EQ(deep.root().find("parentId")->as_string(), "sub");
    // An empty folder still has one page, so page 0 can be shown and page 1 is refused.
    EXPECT_EQ(deep.root().find("pageCount")->as_uint(), 1u);
    EXPECT_EQ(view("box-a", "deep", 1), kInvalid);

    // The sub folder's own folder child has an (empty) list of its own: counted as 0.
    const auto sub = parsed(view("box-a", "sub", 0));
    EXPECT_EQ(sub.root().find("folders")->as_array()[0].find("directEntryCount")->as_uint(), 0u);
    // Root's sub folder holds a list of 6.
    EXPECT_EQ(first.root().find("folders")->as_array()[0].find("directEntryCount")->as_uint(), 6u);

    EXPECT_EQ(view("box-a", "notes", 0), kInvalid);   // a file
    EXPECT_EQ(view("box-a", "root-b", 0), kInvalid);  // another object's folder
    EXPECT_EQ(view("box-c", "root-a", 0), kInvalid);  // an object without a tree
    // An unknown session gets the expired message, although the object and the folder do exist in
    // the open one.
    EXPECT_EQ(
        call("get_internet_folder_view", R"({"sessionId":"old","objectId":"box-a","directoryId":"root-a","page":0})")
            .json,
        kExpired);
}

TEST_F(InternetContentCommands, ContentRecordsFollowTheEntryKind) {
    open_world();
    // Text travels inside the record and has no media address; a video is the reverse, and a
    // download has neither.
    EXPECT_EQ(
        content("notes").json,
        R"({"entryId":"notes","name":"name-notes","kind":"text","mimeType":"text/plain","sizeBytes":5,"mediaUrl":null,"text":"hello"})");
    EXPECT_EQ(content("clip").json,
              R"({"entryId":"clip","name":"name-clip","kind":"video","mimeType":"text/plain","sizeBytes":5,)"
              R"("mediaUrl":"http://vantarel-media.localhost:4321/session-1/clip","text":null})");
    EXPECT_EQ(
        content("blob").json,
        R"({"entryId":"blob","name":"name-blob","kind":"download","mimeType":"text/plain","sizeBytes":2048,"mediaUrl":null,"text":null})");
    // A text of exactly 1,048,576 bytes is accepted, so the limit is inclusive and "big" fails by
    // a single byte.
    EXPECT_TRUE(content("exact").resolved);
    EXPECT_EQ(content("big").json, kInvalid);
    // Invalid UTF-8 refuses the whole record; the text is not repaired or cut short.
    EXPECT_EQ(content("bad").json, kInvalid);
    EXPECT_EQ(content("sub").json, kInvalid);  // a folder
    EXPECT_EQ(content("notes", "session-0").json, kExpired);
}

TEST_F(InternetContentCommands, ASaveGoesThroughTheDialogAndReplacesTheDestinationWhole) {
    open_world();
    const fs::path destination = downloads / "saved.bin";
    // The destination already exists with five bytes, so the size check below shows that it was
    // replaced and not appended to.
    std::ofstream(destination) << "older";
    dialogs->answer_save_file(destination);
    const auto saved = save("blob");
    ASSERT_TRUE(saved.resolved) << saved.json;
    // The answer is the file name alone, without the folder the user picked.
    EXPECT_EQ(saved.json, R"("saved.bin")");
    EXPECT_EQ(fs::file_size(destination), 2048u);
    EXPECT_EQ(dialogs->shown().back().title, "Save internet-world download (2048 bytes)");
    // One entry in the folder means that just the saved file is there.
    EXPECT_EQ(std::distance(fs::directory_iterator(downloads.path()), {}), 1) << "no temporary file stays";

    // No path stands for a cancelled dialog, which answers null and is not an error.
    dialogs->answer_save_file(std::nullopt);
    EXPECT_EQ(save("notes").json, "null");
    EXPECT_EQ(save("sub").json, kInvalid);
    EXPECT_EQ(dialogs->shown().size(), 2u) << "no dialog for a folder";
}

TEST_F(InternetContentCommands, ClosingWhileTheDialogIsOpenMakesTheSaveExpire) {
    open_world();
    const fs::path destination = downloads / "late.txt";
    // The session goes while the (scripted) dialog is answered: the save checks it again.
    service->close_internet_session("session-1").value();
    dialogs->answer_save_file(destination);
    EXPECT_EQ(save("notes").json, kExpired);
    // The chosen path must stay untouched when the save is refused.
    EXPECT_FALSE(fs::exists(destination));
}

TEST_F(InternetContentCommands, WebsiteFilesAreOnlyThoseOfAConvertedPage) {
    open_world();
    // The first call below shows no dialog, so this answer stays queued and serves the successful
    // save at the end of the test.
    dialogs->answer_save_file(downloads / "w.vantarel");
    EXPECT_EQ(call("choose_and_download_internet_website_world", R"({"sessionId":"session-1"})").json, kExpired);
    EXPECT_TRUE(dialogs->shown().empty());
    ASSERT_TRUE(service->close_internet_session("session-1"));

    InternetWorldSession page;
    // This session is a converted page with a world file but no source file, so one website
    // command can succeed while the other has nothing to save.
    page.session_id = "page-1";
    page.package_role = "website_fallback";
    page.session_folder = std::move(*service->create_session_folder());
    page.website_world_file = page.session_folder.path() / "world.vantarel";
    std::ofstream(*page.website_world_file) << "PK package";
    // The length of "PK package". It has to match the file, because the copy treats a different
    // size as a lost session.
    page.website_world_size = 10;
    ASSERT_TRUE(service->install_internet_session(std::move(page), std::nullopt));
    // The session is active and the source is what it lacks, so the answer is the invalid message
    // and not the expired one.
    EXPECT_EQ(call("choose_and_download_internet_website_source", R"({"sessionId":"page-1"})").json, kInvalid);
    const auto saved = call("choose_and_download_internet_website_world", R"({"sessionId":"page-1"})");
    EXPECT_EQ(saved.json, R"("w.vantarel")");
    // One dialog in all: the two refused requests were turned down before asking for a
    // destination.
    ASSERT_EQ(dialogs->shown().size(), 1u);
    EXPECT_EQ(dialogs->shown()[0].title, "Save generated website world for offline use");
    EXPECT_EQ(fs::file_size(downloads / "w.vantarel"), 10u);
}

TEST(SessionFileCopy, TheDestinationSideAndTheSessionSideFailApart) {
    TempDir dir;
    const fs::path source = dir / "source";
    std::ofstream(source) << "12345";
    // Success is reported as CorruptData, a kind that no check below expects, so a copy that
    // wrongly succeeds fails its comparison.
    const auto kind = [](const Result<void>& r) { return r ? ErrorKind::CorruptData : r.error().kind(); };
    fs::create_directory(dir / "folder");
    fs::create_symlink(source, dir / "link");
    // Three destinations that cannot be used: a folder that does not exist, a directory in place
    // of a file, and a symbolic link, which is refused although it leads to a regular file.
    EXPECT_EQ(kind(internet::copy_session_file_to_destination(source, 5, dir / "missing" / "a")),
              ErrorKind::InternetWorldDownloadFailed);
    EXPECT_EQ(kind(internet::copy_session_file_to_destination(source, 5, dir / "folder")),
              ErrorKind::InternetWorldDownloadFailed);
    EXPECT_EQ(kind(internet::copy_session_file_to_destination(source, 5, dir / "link")),
              ErrorKind::InternetWorldDownloadFailed);
    // The source has five bytes and four were promised. A size that differs, like the missing
    // source below, counts as a fault of the session and not of the destination.
    EXPECT_EQ(kind(internet::copy_session_file_to_destination(source, 4, dir / "out")),
              ErrorKind::InternetWorldSessionExpired);
    EXPECT_EQ(kind(internet::copy_session_file_to_destination(dir / "gone", 4, dir / "out")),
              ErrorKind::InternetWorldSessionExpired);
    // The two session-side failures had a usable destination, so this shows that they left nothing
    // behind there.
    EXPECT_FALSE(fs::exists(dir / "out"));

    std::ofstream(dir / "empty");
    // Zero bytes are a valid size: the copy still has to create the destination.
    ASSERT_TRUE(internet::copy_session_file_to_destination(dir / "empty", 0, dir / "out"));
    EXPECT_EQ(fs::file_size(dir / "out"), 0u);
    // source, folder, link, empty, out: no temporary file left by any attempt.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 5);
}

}  // namespace
}  // namespace vantarel::testing
