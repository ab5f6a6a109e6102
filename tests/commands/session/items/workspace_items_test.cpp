// Opening, changing, placing, focusing and closing workspace items through the commands the interface
// calls, on the default world.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "storage/startup_test_support.hpp"
#include "support/workspace_session_support.hpp"
#include "use_cases/folder_views.hpp"

namespace vantarel::testing {
namespace {
namespace fs = std::filesystem;

// Calls the session commands by name with JSON arguments and checks both the answer and the rows
// left in the database. Most tests start from a default ItemInput, change a field or two and pass
// it to create or create_refusal. insert_item and plain SQL set up the states that these calls
// would refuse or cannot reach, such as a world past its limits or a damaged row. The items of a
// world share one session revision and one active item, so the order of calls within a test
// matters.
constexpr std::string_view kInvalidItemMessage = "This workspace item contains invalid or unsupported session state.";
constexpr std::string_view kNotFoundMessage = "This object no longer exists.";
constexpr std::string_view kLimit =
    "The open-item limit has been reached. Close an item in Open items before opening another.";

// Builds the transform of a placed item as JSON text, with angles in radians. y is half the height
// (3.55 / 2 = 1.775), so a screen positioned by its centre stands with its lower edge at zero.
// Only x, z, the turn and the width vary, which lets a refused case be traced to one of them.
std::string screen(double x, double z, double rotation_y, double width = 4.9) {
    return "{\"x\":" + json::to_compact(x) + ",\"y\":1.775,\"z\":" + json::to_compact(z) +
           ",\"rotationX\":0,\"rotationY\":" + json::to_compact(rotation_y) +
           ",\"rotationZ\":0,\"width\":" + json::to_compact(width) + ",\"height\":3.55}";
}

using WorkspaceItemsTest = SessionTest;

TEST_F(WorkspaceItemsTest, AFreshWorldHasAnEmptySessionAtRevisionOne) {
    // The answer is compared as one string, so the order of its members is fixed here as well as
    // their values.
    EXPECT_EQ(answer("load_workspace_session", "{\"worldId\":\"" + world + "\"}"),
              "{\"worldId\":\"" + world +
                  "\",\"activeItemId\":null,\"items\":[],\"skippedInvalidRecords\":0,\"revision\":1}");
    EXPECT_EQ(error_message("load_workspace_session", R"({"worldId":"not-a-uuid"})"), kInvalidItemMessage);
    // A well-formed id that belongs to no world gets another message than a malformed one.
    EXPECT_EQ(error_message("load_workspace_session", R"({"worldId":"0190aaaa-0000-7000-8000-000000000000"})"),
              kNotFoundMessage);
}

TEST_F(WorkspaceItemsTest, OpeningTheSameDocumentAgainReopensIt) {
    ItemInput in;
    // The first opening is minimized so that the reopening below has a visible change to make,
    // from minimized to open.
    in.lifecycle = "minimized";
    auto first = create(in);
    EXPECT_EQ(text_of(first, "lifecycleStatus"), "minimized");
    EXPECT_EQ(text_of(first, "revision"), "1");
    EXPECT_EQ(session_revision(), "2");  // created by the opening, then raised by its focus

    in.presentation = "spatial";
    // ItemInput fields are pasted into the arguments as raw JSON, so a string value carries its
    // own quotes and null could be passed without them.
    in.title = "\"Another title\"";
    auto again = create(in);
    EXPECT_EQ(text_of(again, "id"), text_of(first, "id"));
    EXPECT_EQ(text_of(again, "revision"), "2");
    EXPECT_EQ(text_of(again, "lifecycleStatus"), "open");
    // Reopening takes the new presentation mode but keeps the title of the first opening, although
    // both were sent.
    EXPECT_EQ(text_of(again, "presentationMode"), "spatial");
    EXPECT_EQ(text_of(again, "title"), "Document");
    EXPECT_EQ(one("SELECT COUNT(*) FROM workspace_items"), "1");
    // The reopening raised the session revision by one, from 2 to 3, and added no row.
    EXPECT_EQ(session_revision(), "3");

    // A text item of the same object is another item.
    in.kind = "text";
    auto text = create(in);
    EXPECT_NE(text_of(text, "id"), text_of(first, "id"));
    auto session = ok("load_workspace_session", "{\"worldId\":\"" + world + "\"}");
    // The item opened last is the active one, without a separate call to focus it.
    EXPECT_EQ(text_of(session, "activeItemId"), text_of(text, "id"));
    EXPECT_EQ(session.root().find("items")->as_array().size(), 2u);
}

TEST_F(WorkspaceItemsTest, AFileOfAFolderBoxHasOneReferenceWhateverViewOpenedIt) {
    const fs::path report = folder / "notes" / "report.pdf";
    write_file(report, "%PDF-1.4\n");
    ItemInput in;
    in.object_id = folder_box;
    in.source_ref = "\"" + entry(folder_box, report) + "\"";
    auto first = create(in);
    // The entry is asked for a second time, as another view of the folder would do. Both
    // identifiers must lead to the same stored reference and so to the same item.
    in.source_ref = "\"" + entry(folder_box, report) + "\"";
    auto second = create(in);
    EXPECT_EQ(text_of(first, "id"), text_of(second, "id"));
    EXPECT_EQ(one("SELECT COUNT(*) FROM workspace_source_refs"), "1");
    // The locator is kept relative to the box's folder, so folder/notes/report.pdf is stored as
    // notes/report.pdf. It is stored as bytes, hence the cast before it is joined with the
    // platform.
    EXPECT_EQ(one("SELECT platform || ' ' || CAST(relative_locator_native AS TEXT) FROM workspace_source_refs"),
              "linux notes/report.pdf");
    // The stored reference itself opens the same item.
    in.source_ref = "\"" + text_of(first, "sourceRef") + "\"";
    EXPECT_EQ(text_of(create(in), "id"), text_of(first, "id"));

    // An image names no file of a box.
    in.kind = "image";
    EXPECT_EQ(create_refusal(in), kInvalidItemMessage);
}

TEST_F(WorkspaceItemsTest, ALinkOutOfTheBoxFolderIsRefusedAndOneInsideStoresItsTarget) {
    TempDir outside;
    write_file(outside.path() / "secret.pdf", "%PDF");
    write_file(folder / "real" / "inside.pdf", "%PDF");
    fs::create_symlink(outside.path() / "secret.pdf", folder / "out.pdf");
    fs::create_symlink(folder / "real" / "inside.pdf", folder / "in.pdf");
    ItemInput in;
    in.object_id = folder_box;
    // By its own path out.pdf lies in the box's folder, and only its target lies outside. The
    // refusal shows that the link is resolved before the path is judged.
    in.source_ref = "\"" + entry(folder_box, folder / "out.pdf") + "\"";
    EXPECT_EQ(create_refusal(in), "This item is outside the registered folder and will not be opened.");
    in.source_ref = "\"" + entry(folder_box, folder / "in.pdf") + "\"";
    create(in);
    // The reference names the target real/inside.pdf and not the link in.pdf through which it was
    // opened.
    EXPECT_EQ(one("SELECT CAST(relative_locator_native AS TEXT) FROM workspace_source_refs"), "real/inside.pdf");
}

TEST_F(WorkspaceItemsTest, InputRulesAreCheckedBeforeAnythingIsWritten) {
    struct Case {
        std::string name;
        ItemInput input;
        bool accepted;
    };
    // Applies one change to a fresh default input, so that each case differs from an accepted
    // input in one field only.
    auto with = [](auto change) {
        ItemInput in;
        change(in);
        return in;
    };
    const std::string title120 = std::string(119, 'a') + "\xc3\xa9";  // 120 characters, 121 bytes
    // Pairs of cases enclose the limits. A title is counted in characters, since 120 of them pass
    // with 121 bytes. A width of 4.9000005 is 0.0000005 off and passes, while 4.90001 is 0.00001
    // off and fails. Turns run from zero to three quarters: a full turn and a negative quarter are
    // refused although they are angles in the ordinary sense.
    const std::vector<Case> cases = {
        {"title of 120 characters", with([&](ItemInput& i) { i.title = "\"" + title120 + "\""; }), true},
        {"title of 121 characters", with([&](ItemInput& i) { i.title = "\"" + title120 + "b\""; }), false},
        {"title with a line feed", with([](ItemInput& i) { i.title = "\"a\\nb\""; }), false},
        {"empty content type", with([](ItemInput& i) { i.content_type = "\"\""; }), false},
        {"reference of 257 bytes", with([](ItemInput& i) { i.source_ref = "\"" + std::string(257, 'r') + "\""; }),
         false},
        {"reference with a slash", with([](ItemInput& i) { i.source_ref = "\"a/b\""; }), false},
        {"three quarter turns", with([](ItemInput& i) { i.transform = screen(0.5, 0.5, 3 * std::numbers::pi / 2); }),
         true},
        {"four quarter turns", with([](ItemInput& i) { i.transform = screen(0.5, 0.5, 2 * std::numbers::pi); }), false},
        {"minus one quarter turn", with([](ItemInput& i) { i.transform = screen(0.5, 0.5, -std::numbers::pi / 2); }),
         false},
        {"width within the tolerance", with([](ItemInput& i) { i.transform = screen(0.5, 0.5, 0, 4.9000005); }), true},
        {"width past the tolerance", with([](ItemInput& i) { i.transform = screen(0.5, 0.5, 0, 4.90001); }), false},
        {"off the half-metre grid", with([](ItemInput& i) { i.transform = screen(0.25, 0.5, 0); }), false},
        {"viewer state of another kind", with([](ItemInput& i) { i.viewer_state = viewer_state_for("text"); }), false},
        {"pdf page 0",
         with([](ItemInput& i) { i.viewer_state = R"({"kind":"pdf","page":0,"scrollRatio":0,"zoomPercent":100})"; }),
         false},
        {"pdf zoom 400",
         with([](ItemInput& i) { i.viewer_state = R"({"kind":"pdf","page":1,"scrollRatio":1,"zoomPercent":400})"; }),
         true},
        {"object id not a UUID", with([](ItemInput& i) { i.object_id = "box-1"; }), false},
    };
    for (const Case& c : cases) {
        // The table is emptied before each case. Otherwise an accepted case would reopen the item
        // left by the one before, and the count of zero after a refusal would prove nothing.
        exec("DELETE FROM workspace_items");
        // call is used because a case may end either way; the reply tells whether the command
        // succeeded.
        auto reply = call("create_workspace_item", input_json(c.input));
        EXPECT_EQ(reply.resolved, c.accepted) << c.name << ": " << reply.json;
        if (!c.accepted) {
            EXPECT_NE(reply.json.find(kInvalidItemMessage), std::string::npos) << c.name << ": " << reply.json;
            EXPECT_EQ(one("SELECT COUNT(*) FROM workspace_items"), "0") << c.name;
        }
    }
}

TEST_F(WorkspaceItemsTest, OpenItemLimitsRefuseNewItemsButNeverReopening) {
    struct Case {
        std::string name;
        // cap is the limit on all items together, and filled lists how many of each kind are there
        // before one more of kind is opened.
        int cap;
        std::vector<std::pair<std::string, int>> filled;
        std::string kind;
        bool accepted;
    };
    // Two limits apply, one for the kind and one for the total. The image and svg cases use a cap
    // of 64, so that only their shared 24 can refuse: 23 + 1 is full, 12 + 11 = 23 leaves one. The
    // last two cases test the total: 8 + 8 + 4 + 12 = 32 is full, and with 11 images the sum is 31
    // and a pdf still fits.
    const std::vector<Case> cases = {
        {"fifteen texts leave room for one", 32, {{"text", 15}}, "text", true},
        {"sixteen texts fill theirs", 32, {{"text", 16}}, "text", false},
        {"eight pdfs", 32, {{"pdf", 8}}, "pdf", false},
        {"images and svgs share 24", 64, {{"image", 23}, {"svg", 1}}, "image", false},
        {"23 of them leave one", 64, {{"image", 12}, {"svg", 11}}, "svg", true},
        {"four youtube items do not block a video", 32, {{"youtube", 4}}, "local_video", true},
        {"eight videos", 32, {{"local_video", 8}}, "local_video", false},
        {"eight expanded folders", 32, {{"expanded_folder", 8}}, "expanded_folder", false},
        {"a cap of 16 whatever the kind", 16, {{"terminal", 8}, {"native_app", 8}}, "image", false},
        {"a cap of 32", 32, {{"terminal", 8}, {"native_app", 8}, {"youtube", 4}, {"image", 12}}, "pdf", false},
        {"31 under a cap of 32", 32, {{"terminal", 8}, {"native_app", 8}, {"youtube", 4}, {"image", 11}}, "pdf", true},
    };
    for (const Case& c : cases) {
        exec("DELETE FROM workspace_items");
        exec("UPDATE workspace_session_settings SET max_open_items = " + std::to_string(c.cap));
        for (const auto& [kind, count] : c.filled)
            for (int i = 0; i < count; ++i) insert_item(kind);
        ItemInput in;
        in.kind = c.kind;
        // An expanded folder needs a box whose source is a folder, so that the limit is the only
        // thing in question.
        if (c.kind == "expanded_folder") in.object_id = folder_box;
        auto reply = call("create_workspace_item", input_json(in));
        EXPECT_EQ(reply.resolved, c.accepted) << c.name << ": " << reply.json;
        if (!c.accepted) {
            // The text is checked as well as the refusal, because an input refused for another
            // reason would also leave resolved false.
            EXPECT_NE(reply.json.find(kLimit), std::string::npos) << c.name << ": " << reply.json;
        }
    }
    // A world at its cap still reopens what it holds.
    exec("DELETE FROM workspace_items");
    exec("UPDATE workspace_session_settings SET max_open_items = 16");
    auto kept = create(ItemInput{});
    // Eight terminals and seven program windows join the kept item: 1 + 15 = 16, exactly the cap.
    for (int i = 0; i < 15; ++i) insert_item(i < 8 ? "terminal" : "native_app");
    ItemInput text;
    text.kind = "text";
    EXPECT_EQ(create_refusal(text), kLimit);
    // The same input as for kept is answered with the existing item, so the limit is not applied
    // to a document that is already open.
    EXPECT_EQ(text_of(create(ItemInput{}), "id"), text_of(kept, "id"));
}

TEST_F(WorkspaceItemsTest, SettingTheCapKeepsBothCopiesAndClosesNothing) {
    // 48 is not an accepted cap, and the refusal leaves the stored 32 as it was.
    EXPECT_EQ(text_of(err("set_max_open_workspace_items", R"({"maxOpenItems":48})"), "code"), "validation");
    EXPECT_EQ(one("SELECT max_open_items FROM workspace_session_settings"), "32");
    // Eight terminals, eight program windows and four youtube items make 20, four more than the
    // cap set next.
    for (int i = 0; i < 20; ++i) insert_item(i < 8 ? "terminal" : (i < 16 ? "native_app" : "youtube"));
    auto preferences = ok("set_max_open_workspace_items", R"({"maxOpenItems":16})");
    EXPECT_EQ(text_of(preferences, "maxOpenWorkspaceItems"), "16");
    // The cap is stored in the session settings and in the preferences, and one command has to
    // change both.
    EXPECT_EQ(one("SELECT s.max_open_items || ' ' || p.max_open_workspace_items FROM workspace_session_settings s, "
                  "app_preferences p"),
              "16 16");
    // Lowering the cap below the number of open items is allowed. All 20 stay, and only opening
    // another is refused until enough are closed.
    EXPECT_EQ(one("SELECT COUNT(*) FROM workspace_items"), "20");
    EXPECT_EQ(create_refusal(ItemInput{}), kLimit);
}

TEST_F(WorkspaceItemsTest, DamagedAndUnreachableItemsDoNotStopALoad) {
    // The watch is set up before the load whose log entries it has to catch.
    storage::testing::LogWatch log;
    const std::string good = text_of(create(ItemInput{}), "id");
    const std::string damaged = insert_item("pdf");
    // A pdf item with the viewer state of a text is valid JSON but contradicts its own kind, which
    // makes the record invalid.
    exec("UPDATE workspace_items SET viewer_state_json = '" + viewer_state_for("text") + "' WHERE id = '" + damaged +
         "'");
    const std::string orphan = insert_item("image");  // its box does not exist
    // The damaged item is made active. The answer must then name no active item, since an id
    // absent from its list would point at nothing.
    exec("UPDATE workspace_sessions SET active_item_id = '" + damaged + "'");
    auto session = ok("load_workspace_session", "{\"worldId\":\"" + world + "\"}");
    EXPECT_EQ(text_of(session, "skippedInvalidRecords"), "1");
    EXPECT_EQ(text_of(session, "activeItemId"), "null");
    std::vector<std::string> seen;
    for (const auto& item : session.root().find("items")->as_array())
        seen.push_back(std::string(item.find("id")->as_string()) + " " +
                       std::string(item.find("lifecycleStatus")->as_string()));
    EXPECT_EQ(seen, (std::vector<std::string>{good + " open", orphan + " unavailable"}));
    // The load reports the orphan as unavailable but does not write that into its row, so the item
    // can show as open again once its box can be found.
    EXPECT_EQ(one("SELECT lifecycle_status FROM workspace_items WHERE id = '" + orphan + "'"), "open");
    EXPECT_EQ(log.with_context("workspace_session.invalid_record").size(), 1u);
    // The damaged row still refuses a direct read.
    EXPECT_EQ(error_message("read_workspace_text_document", "{\"itemId\":\"" + damaged + "\"}"), kInvalidItemMessage);
}

// Items on the same box are judged each by its own kind: what one item's question answered is never taken
// for another's. File references are resolved below the box's folder, through links inside it and never
// out of it.
TEST_F(WorkspaceItemsTest, ItemsSharingABoxAreEachJudgedByTheirKindAndTheirFile) {
    TempDir outside;
    write_file(outside.path() / "secret.pdf", "%PDF");
    write_file(outside.path() / "away" / "deep.pdf", "%PDF");
    write_file(folder / "real" / "inside.pdf", "%PDF");
    write_file(folder / "plain.pdf", "%PDF");
    fs::create_symlink(folder / "real" / "inside.pdf", folder / "in.pdf");
    fs::create_symlink(outside.path() / "secret.pdf", folder / "out.pdf");
    // This link stands for a whole folder outside, so away/deep.pdf leaves the box halfway along
    // its path and not at its last part.
    fs::create_symlink(outside.path() / "away", folder / "away");
    // Writes the reference row directly. Through the create command out.pdf would be refused and
    // in.pdf stored as its target, so these locators could not be tested on load.
    const auto reference = [&](const std::string& box, const std::string& relative) {
        const std::string id = util::Uuid::new_v7().to_string();
        exec("INSERT INTO workspace_source_refs VALUES ('" + id + "', '" + box + "', 'linux', CAST('" + relative +
             "' AS BLOB), 1)");
        return id;
    };
    // Adds an item and then points it at a reference, which need not exist.
    const auto referring = [&](const std::string& kind, const std::string& box, const std::string& ref) {
        const std::string id = insert_item(kind, box);
        exec("UPDATE workspace_items SET source_ref = '" + ref + "' WHERE id = '" + id + "'");
        return id;
    };
    // The keys are the new item ids, so each expectation belongs to one row whatever order the
    // answer has. Nine of the items are pdfs, one more than opening allows, and a load still has
    // to return them all.
    const std::map<std::string, std::string> expected = {
        {insert_item("image", file_box), "open"},
        {insert_item("expanded_folder", file_box), "unavailable"},  // the box's source is a file
        {insert_item("text", file_box), "open"},
        {referring("pdf", file_box, reference(file_box, "plain.pdf")), "unavailable"},  // a file box has no entries
        {insert_item("image", folder_box), "open"},
        {insert_item("expanded_folder", folder_box), "open"},
        {insert_item("text", folder_box), "unavailable"},  // a folder is not a document
        {referring("pdf", folder_box, reference(folder_box, "plain.pdf")), "open"},
        {referring("pdf", folder_box, reference(folder_box, "in.pdf")), "open"},
        {referring("pdf", folder_box, reference(folder_box, "real/inside.pdf")), "open"},
        {referring("pdf", folder_box, reference(folder_box, "gone.pdf")), "unavailable"},
        {referring("pdf", folder_box, reference(folder_box, "out.pdf")), "unavailable"},
        {referring("pdf", folder_box, reference(folder_box, "away/deep.pdf")), "unavailable"},
        {referring("pdf", folder_box, reference(folder_box, "plain.pdf/below.pdf")), "unavailable"},
        {referring("pdf", folder_box, util::Uuid::new_v7().to_string()), "unavailable"},  // no such reference
    };
    auto session = ok("load_workspace_session", "{\"worldId\":\"" + world + "\"}");
    std::map<std::string, std::string> seen;
    for (const auto& item : session.root().find("items")->as_array())
        seen[std::string(item.find("id")->as_string())] = std::string(item.find("lifecycleStatus")->as_string());
    // Comparing whole maps also catches an item that is missing from the answer or was not
    // expected in it.
    EXPECT_EQ(seen, expected);
}

// Every source a view checked has its outcome recorded, and the commit that recorded it, which need not
// wait for the disk, leaves the connection flushing every later commit as before.
TEST_F(WorkspaceItemsTest, AViewRecordsEachCheckedSourceAndLaterCommitsStillFlush) {
    const std::string text = insert_item("text", file_box);
    // The time of the last sighting is set to 5, far in the past, so that any fresh time written
    // by a load is greater.
    exec(
        "UPDATE folder_sources SET status = 'available', last_seen_at = 5 WHERE id = "
        "(SELECT folder_source_id FROM boxes WHERE id = '" +
        file_box + "')");
    // Reads as the status followed by 1 if the last sighting was renewed, or 0 if it is still at
    // or below 5.
    const auto status = [&] {
        return one(
            "SELECT status || ' ' || (last_seen_at > 5) FROM folder_sources WHERE id = "
            "(SELECT folder_source_id FROM boxes WHERE id = '" +
            file_box + "')");
    };
    // The load itself checks the source, so each call of this may change the row that status
    // reads.
    const auto lifecycle = [&] {
        auto session = ok("load_workspace_session", "{\"worldId\":\"" + world + "\"}");
        return std::string(session.root().find("items")->as_array()[0].find("lifecycleStatus")->as_string());
    };
    EXPECT_EQ(lifecycle(), "open");
    EXPECT_EQ(status(), "available 1");
    fs::remove(file);
    EXPECT_EQ(lifecycle(), "unavailable");
    EXPECT_EQ(status(), "missing 1");
    EXPECT_EQ(one("PRAGMA synchronous"), "2");  // FULL
    // A missing file makes the item unavailable but does not delete it.
    EXPECT_EQ(one("SELECT COUNT(*) FROM workspace_items WHERE id = '" + text + "'"), "1");
}

// A box's folder view hands out identifiers that stay valid while it is open, whatever other views do;
// closing it forgets them, and only them.
TEST_F(WorkspaceItemsTest, ClosingAFolderViewForgetsOnlyItsOwnEntries) {
    write_file(folder / "Plans" / "a.txt", "a");
    // A null directory asks for the top of the box's folder, whose answer holds the identifiers of
    // the folders in it.
    auto view = ok("get_folder_view", R"({"boxId":")" + folder_box + R"(","directoryId":null})");
    std::string plans;
    for (const auto& shown : view.root().find("folders")->as_array())
        if (shown.find("name")->as_string() == "Plans") plans = std::string(shown.find("id")->as_string());
    // With an empty identifier the refusal at the end would come about for the wrong reason.
    ASSERT_FALSE(plans.empty());
    // Another box gets its own entry for the very same file, so a clean-up that went by path and
    // not by box would be noticed.
    const std::string elsewhere = entry("another-box", folder / "Plans" / "a.txt");
    ItemInput in;
    in.kind = "expanded_folder";
    in.object_id = folder_box;
    in.content_type = "\"inode/directory\"";
    auto opened = create(in);
    const std::string inside = R"({"boxId":")" + folder_box + R"(","directoryId":")" + plans + R"("})";
    // The identifier still works after the item was opened, so the failure below is due to the
    // closing alone.
    ok("get_folder_view", inside);
    ok("close_workspace_item",
       "{\"itemId\":\"" + text_of(opened, "id") + "\",\"expectedRevision\":" + text_of(opened, "revision") + "}");
    // These are the same arguments that were accepted before the item was closed.
    EXPECT_EQ(error_message("get_folder_view", inside), "This item no longer exists. Refresh the folder view.");
    EXPECT_TRUE(managed_fs::resolve_folder_entry(*states.folder_views->entries, "another-box", elsewhere,
                                                 managed_fs::FolderEntryKind::File));
}

}  // namespace
}  // namespace vantarel::testing
