// The page's own dialogs through their two commands: the folder listing its chooser shows (hidden entries
// on request, links with where they lead, things that are neither folder nor file never choosable, bad
// folders refused), and the answer that reaches the command waiting for the dialog.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "dispatch/dispatch_test_support.hpp"
#include "json/parse.hpp"
#include "platform/known_folders.hpp"
#include "platform/page_dialogs.hpp"

namespace vantarel::dispatch::testing {
namespace {

namespace fs = std::filesystem;

// The tests compare whole refusals, so the wording, the key order and the retryable flag are all
// part of what is checked.
const std::string kInvalidFolder =
    R"({"code":"validation","message":"Choose an existing, readable folder.","retryable":false})";
const std::string kDialogUnavailable =
    R"({"code":"unsupported","message":"Vantarel could not show this dialog: no Vantarel page is open to show it. Reload the page and try again.","retryable":true})";
const std::string kDialogNotOpen =
    R"({"code":"not_found","message":"This dialog is no longer open.","retryable":false})";

// The stream is a temporary that closes at the end of the statement, so the file is complete on
// disk before the next line runs.
void write_file(const fs::path& path) { std::ofstream(path) << "x"; }

// What the page is sent, and whether a page is there to hear it.
struct PageSide {
    // Guards the requests, because a dialog opened on another thread may send while the test
    // thread waits in request().
    std::mutex mutex;
    std::condition_variable sent;
    std::vector<std::string> requests;
    // When false, send() records nothing and returns false, which tells the dialogs that no page
    // took the request.
    bool connected = true;
    bool send(std::string payload) {
        std::lock_guard lock(mutex);
        if (!connected) return false;
        requests.push_back(std::move(payload));
        sent.notify_all();
        return true;
    }
    // The id and kind of request `index`, once it was sent.
    std::pair<std::string, std::string> request(std::size_t index) {
        // Waits without a time limit until the list is longer than the index: request(1) needs two
        // entries, and returns at once if they are already there. The id and kind are copied into
        // strings because the parsed document ends with this function.
        std::unique_lock lock(mutex);
        sent.wait(lock, [&] { return requests.size() > index; });
        auto doc = json::parse(requests[index]);
        return {std::string(doc->root().find("id")->as_string()), std::string(doc->root().find("kind")->as_string())};
    }
};

class DialogCommandsTest : public DispatchTest {
protected:
    DialogCommandsTest() {
        fs::create_directories(documents / "Projects");
        fs::create_directories(documents / ".config");
        fs::create_directories(outside / "Archive");
        write_file(documents / "notes.txt");
        // By byte value the capital Z sorts before the small letters, so this file coming last in
        // the listing shows that case is ignored.
        write_file(documents / "Zebra.md");
        fs::create_directory_symlink(outside / "Archive", documents / "archive-link");
        // A link can be made without its target existing, which gives the listing an entry that
        // leads nowhere.
        fs::create_symlink(scratch / "nowhere", documents / "dangling");
        ::mkfifo((documents / "queue").c_str(), 0600);
        // The byte 0xFF cannot occur in UTF-8. The file system accepts it in a name, but JSON text
        // cannot carry it, so the listing shows the replacement character U+FFFD (bytes EF BF BD)
        // instead.
        write_file(documents / std::string("bad-\xff-name.txt"));
        // Points the known folders into the scratch directory, so a null path starts in the tree
        // built above and not in the real user's documents.
        app->folders = std::make_shared<platform::FixedKnownFolders>(scratch / "data", documents);
        app->dialogs = page;
        states.app = app;
    }

    // The checks are EXPECT and not ASSERT because ASSERT returns without a value, which a
    // function that returns a document cannot do.
    json::Document listing(const std::string& arguments) {
        const Reply reply = call("list_folder", arguments);
        EXPECT_TRUE(reply.resolved) << reply.json;
        auto doc = json::parse(reply.json);
        EXPECT_TRUE(doc) << reply.json;
        return std::move(*doc);
    }
    // Keeps the order of the listing, so a comparison with a list checks the sorting as well as
    // the contents.
    static std::vector<std::string> names(const json::Document& doc) {
        std::vector<std::string> out;
        for (const json::Value& entry : doc.root().find("entries")->as_array())
            out.emplace_back(entry.find("name")->as_string());
        return out;
    }
    // Answers a reference into the document, so the document must outlive it; keep the listing in
    // a variable before calling this. A missing name throws, which fails the test with that name
    // in the message.
    static const json::Value& entry(const json::Document& doc, std::string_view name) {
        for (const json::Value& e : doc.root().find("entries")->as_array())
            if (e.find("name")->as_string() == name) return e;
        throw std::runtime_error("no entry " + std::string(name));
    }
    // Goes through the JSON writer so that the quotes are added and special characters in a path
    // are escaped.
    static std::string quoted(const std::string& text) { return json::to_compact(json::Value::string(text)); }

    fs::path documents = scratch / "Documents";
    fs::path outside = scratch / "elsewhere";
    PageSide side;
    // The dialogs hand each request to this function, and it goes through `this` into `side`. What
    // `side` returns decides whether the dialog counts as shown.
    std::shared_ptr<platform::PageDialogs> page =
        std::make_shared<platform::PageDialogs>([this](std::string payload) { return side.send(std::move(payload)); });
    std::shared_ptr<ApplicationServices> app = std::make_shared<ApplicationServices>();
};

TEST_F(DialogCommandsTest, TheChooserStartsInDocumentsAndShowsHiddenEntriesOnlyOnRequest) {
    const auto first = listing(R"({"path":null,"showHidden":false})");
    EXPECT_EQ(first.root().find("path")->as_string(), documents.string());
    EXPECT_EQ(first.root().find("parent")->as_string(), scratch.path().string());
    EXPECT_EQ(first.root().find("documents")->as_string(), documents.string());
    // Folders first, then the rest, each by name whatever its case.
    EXPECT_EQ(names(first), (std::vector<std::string>{"archive-link", "Projects", "bad-\xEF\xBF\xBD-name.txt",
                                                      "dangling", "notes.txt", "queue", "Zebra.md"}));
    EXPECT_FALSE(first.root().find("truncated")->as_bool());

    const auto hidden = listing(R"({"path":)" + quoted(documents.string()) + R"(,"showHidden":true})");
    // The dot sorts before the letters, so the hidden folder comes ahead of archive-link. The size
    // check then shows that it is the one entry added.
    EXPECT_EQ(names(hidden).front(), ".config");
    EXPECT_EQ(names(hidden).size(), names(first).size() + 1);
}

TEST_F(DialogCommandsTest, LinksShowWhereTheyLeadAndOnlyFoldersAndFilesCanBeChosen) {
    const auto doc = listing(R"({"path":null,"showHidden":false})");
    const json::Value& link = entry(doc, "archive-link");
    EXPECT_EQ(link.find("kind")->as_string(), "folder");
    // linkText is what the link holds and linkTarget is where it leads. They agree here because
    // the link holds the absolute path of a real folder; for the dangling link below, the text
    // remains and the target is null.
    EXPECT_EQ(link.find("linkText")->as_string(), (outside / "Archive").string());
    EXPECT_EQ(link.find("linkTarget")->as_string(), (outside / "Archive").string());
    EXPECT_TRUE(link.find("choosable")->as_bool());

    struct Case {
        std::string name;
        std::string kind;
        bool choosable;
    };
    // The last case is an ordinary file that still cannot be chosen: its shown name has lost the
    // byte 0xFF, so sending that text back would name a different file.
    for (const Case& c : std::vector<Case>{{"Projects", "folder", true},
                                           {"notes.txt", "file", true},
                                           {"dangling", "other", false},
                                           {"queue", "other", false},
                                           {"bad-\xEF\xBF\xBD-name.txt", "file", false}}) {
        SCOPED_TRACE(c.name);
        const json::Value& e = entry(doc, c.name);
        EXPECT_EQ(e.find("kind")->as_string(), c.kind);
        EXPECT_EQ(e.find("choosable")->as_bool(), c.choosable);
    }
    EXPECT_EQ(entry(doc, "dangling").find("linkText")->as_string(), (scratch / "nowhere").string());
    EXPECT_TRUE(entry(doc, "dangling").find("linkTarget")->is_null());

    // Listing through the link names the folder where it really is.
    const auto through =
        listing(R"({"path":)" + quoted((documents / "archive-link").string()) + R"(,"showHidden":false})");
    EXPECT_EQ(through.root().find("path")->as_string(), (outside / "Archive").string());
    EXPECT_EQ(through.root().find("parent")->as_string(), outside.string());

    // The root directory is the one place with nothing above it, so its parent is null and not a
    // path.
    const auto root = listing(R"({"path":"/","showHidden":false})");
    EXPECT_TRUE(root.root().find("parent")->is_null());
}

TEST_F(DialogCommandsTest, WhatIsNotAFolderIsRefusedAndNothingChanges) {
    // A directory's write time changes when an entry in it is added, removed or renamed, so an
    // equal time afterwards shows, for one, that "missing" was not created.
    const auto before = fs::last_write_time(documents);
    // Each path fails for a different reason: not absolute, empty, a plain file, absent, a pipe,
    // and a link that leads nowhere. The page gets the same refusal for all six.
    for (const std::string& path :
         {std::string("relative/folder"), std::string(""), (documents / "notes.txt").string(),
          (documents / "missing").string(), (documents / "queue").string(), (documents / "dangling").string()}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(call("list_folder", R"({"path":)" + quoted(path) + R"(,"showHidden":false})"),
                  rejected(kInvalidFolder));
    }
    EXPECT_EQ(fs::last_write_time(documents), before);
}

TEST_F(DialogCommandsTest, ADocumentsFolderNotThereYetStartsAtHome) {
    fs::remove_all(documents);
    const char* saved = std::getenv("HOME");
    // The value is copied before HOME is changed, because the pointer from getenv may no longer
    // hold the old text after setenv. From here on the pointer serves just to tell whether HOME
    // was set.
    const std::string home = saved ? saved : "";
    ::setenv("HOME", outside.c_str(), 1);
    const auto doc = listing(R"({"path":null,"showHidden":false})");
    if (saved) ::setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(doc.root().find("path")->as_string(), outside.string());
    EXPECT_EQ(doc.root().find("home")->as_string(), outside.string());
}

TEST_F(DialogCommandsTest, ThePagesAnswerReachesTheWaitingCommandOnce) {
    // Picking a file blocks until the page answers, so it needs its own thread. Without
    // std::launch::async the call might be deferred until get(), and request(0) below would wait
    // forever.
    auto picked = std::async(std::launch::async, [&] { return page->pick_file({"Import", std::nullopt, {}, {}}); });
    const auto [id, kind] = side.request(0);
    EXPECT_EQ(kind, "file");
    // A message's button does not answer a picker, and an unknown dialog is not open.
    EXPECT_EQ(call("answer_dialog", R"({"requestId":)" + quoted(id) + R"(,"path":null,"button":"Ok"})"),
              rejected(kDialogNotOpen));
    EXPECT_EQ(call("answer_dialog", R"({"requestId":"dialog-99","path":"/x","button":null})"),
              rejected(kDialogNotOpen));
    // The two refused answers above left the picker open, so the right one still gets through.
    EXPECT_EQ(
        call("answer_dialog", R"({"requestId":)" + quoted(id) + R"(,"path":"/home/me/world.vantarel","button":null})"),
        resolved("null"));
    auto answer = picked.get();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, fs::path("/home/me/world.vantarel"));
    // The first accepted answer closed the dialog, so its id is unknown now, even for a plain
    // cancel.
    EXPECT_EQ(call("answer_dialog", R"({"requestId":)" + quoted(id) + R"(,"path":null,"button":null})"),
              rejected(kDialogNotOpen));

    auto shown = std::async(std::launch::async, [&] {
        return page->message({"Full path", "/home/me", platform::MessageLevel::Info, platform::MessageButtons::OkCancel,
                              "Copy full path", "Close", "/home/me"});
    });
    // The requests are kept for the whole test, so the message is number 1 after the file picker's
    // 0.
    const auto [message_id, message_kind] = side.request(1);
    EXPECT_EQ(message_kind, "message");
    // A button name that is not known is refused without closing the dialog, which the accepted
    // "Ok" right after it depends on.
    EXPECT_EQ(call("answer_dialog", R"({"requestId":)" + quoted(message_id) + R"(,"path":null,"button":"Maybe"})"),
              rejected(kDialogNotOpen));
    EXPECT_EQ(call("answer_dialog", R"({"requestId":)" + quoted(message_id) + R"(,"path":null,"button":"Ok"})"),
              resolved("null"));
    EXPECT_EQ(shown.get().value(), platform::DialogAnswer::Ok);

    // The page leaves while a dialog is open: the dialog is cancelled.
    auto left = std::async(std::launch::async, [&] { return page->pick_folder({}); });
    // The result is not needed. The wait makes sure that the dialog is open before the page
    // leaves.
    side.request(2);
    page->page_gone();
    // The outer result holds a value and the path inside it is empty: a cancelled dialog is an
    // answer without a choice, not a failure.
    EXPECT_EQ(left.get().value(), std::nullopt);
    EXPECT_EQ(page->open_count(), 0u);
}

TEST_F(DialogCommandsTest, ADialogNoPageCanShowRefusesItsCommandAndChangesNothing) {
    // Set before the command runs, so the request is turned down when it is sent and the command
    // is refused instead of waiting for an answer.
    side.connected = false;
    EXPECT_EQ(call("choose_and_create_world_from_folder"), rejected(kDialogUnavailable));
    // The dialog that could not be sent must not stay in the list of open ones.
    EXPECT_EQ(page->open_count(), 0u);
}

}  // namespace
}  // namespace vantarel::dispatch::testing
