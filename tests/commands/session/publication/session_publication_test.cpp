// A world's session published into the workspace folder and taken up on another device that shares the
// folder: two data folders (two devices, one database copied from the other as synchronisation would
// leave it) and one workspace folder, everything through the commands the interface calls.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "commands/workspace/portable_workspace_service.hpp"
#include "platform/world_backup_files.hpp"
#include "portable/session_snapshots.hpp"
#include "portable/workspace_documents.hpp"
#include "storage/startup_test_support.hpp"
#include "support/migrated_database.hpp"
#include "support/text_patterns.hpp"
#include "support/workspace_session_support.hpp"
#include "use_cases/folder_views.hpp"
#include "util/time.hpp"

namespace vantarel::testing {
namespace {

namespace fs = std::filesystem;

// Runs two devices against one workspace folder and passes sessions between them as JSON files.
// Publishing writes a world's items to a snapshot under the device's own folder; listing finds the
// snapshots, and resuming takes one by its reference and replaces the items of the device that
// asks. The fixture is the first device, and SecondDevice copies its database at the moment it is
// built, so whatever comes later can reach it only through a snapshot. Several tests write or
// alter snapshot files directly to see what a resume refuses.
constexpr std::string_view kDeviceB = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4b00";
// No device C is ever started here. It exists only as a folder with a snapshot written by a test,
// or as a reference to one that is not there.
constexpr std::string_view kDeviceC = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4c00";

// A file that cannot be opened gives an empty string and no error. A check that some text is
// absent would pass on that, so it needs a check beside it that other text is present.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

// The search goes on behind the inserted text, so a replacement may contain the pattern: putting a
// member before "format": ends after one round for each match. The pattern must not be empty,
// because an empty one is found at every position and the loop would never end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string message_of(ErrorKind kind) { return CoreError::fixed_record(kind).message; }

// Another installation on this machine that shares the workspace folder. Its database starts as a copy
// of the first device's, as the synchronisation of worlds would leave it, without the session rows
// (they never travel).
class SecondDevice {
public:
    // The order matters: the databases have to be in place before the start-up opens them, and the
    // states are filled only from a start-up that succeeded. The database path under dir is fixed,
    // and VACUUM INTO refuses a target that already has content, so a test can build only one
    // second device.
    SecondDevice(const TempDir& dir, storage::WorkspaceLayout shared, storage::DatabasePool& first) {
        layout = std::move(shared);
        layout.device_id = std::string(kDeviceB);
        layout.database_path = dir / "data-b" / "vantarel.sqlite3";
        layout.local_data_dir = layout.database_path.parent_path();
        fs::create_directories(layout.database_path.parent_path());
        storage::testing::exec_ok(first, "VACUUM INTO '" + layout.database_path.string() + "'");
        copy_migrated_database(*platform::world_backup_database_path(layout.database_path));
        // Prepares this device's own part of the shared folder, beside that of the first device.
        EXPECT_TRUE(portable::prepare_workspace_metadata_layout(layout.managed_root, layout.device_id));
        auto started = use_cases::run_storage_startup(layout, true);
        // A constructor cannot return an error and the assertions that end a test cannot be used
        // in one, so a failed start-up throws.
        if (!started) throw std::runtime_error("second device start-up failed: " + started.error().log_text());
        state = std::make_shared<storage::LocalState>(std::move(*started));
        // The copied file brought the first device's open items along. They are removed before any
        // command runs, so that items seen here later were opened or resumed here.
        storage::testing::exec_ok(*state->database, "DELETE FROM workspace_items");
        // The dispatcher was already built with a reference to these states while they were empty.
        // That is fine as long as they are filled before the first call.
        states.local_state = state;
        states.folder_views = use_cases::attach_folder_views(*state);
        states.world_load = std::make_shared<dispatch::WorldLoadGate>();
        states.local_access = dispatch::LocalAccessGate::create();
        states.portable_workspace = std::make_shared<commands::PortableWorkspaceOperations>();
    }

    // A missing answer is recorded as a failure and replaced by an empty reply, so the caller can
    // go on and the test still fails.
    dispatch::Reply call(std::string command, std::string arguments) {
        auto reply = host.call(dispatcher, std::move(command), std::move(arguments));
        EXPECT_TRUE(reply.has_value()) << "no answer";
        return reply.value_or(dispatch::Reply{});
    }
    std::string one(const std::string& sql) { return storage::testing::one(*state->database, sql); }
    void exec(const std::string& sql) { storage::testing::exec_ok(*state->database, sql); }

    storage::WorkspaceLayout layout;
    std::shared_ptr<storage::LocalState> state;
    dispatch::StateRegistry states;
    dispatch::FakeHost host;
    dispatch::TaskPool pool{2};
    // Declared last because it is built from the states, the host and the pool above, and is
    // therefore also destroyed before them.
    dispatch::Dispatcher dispatcher{states, host, pool, &commands::find_command};
};

class SessionPublicationTest : public SessionTest {
protected:
    SessionPublicationTest() {
        // The publishing and resuming commands use this object, which both devices have as their
        // own.
        states.portable_workspace = std::make_shared<commands::PortableWorkspaceOperations>();
        // As the start-up that opened the workspace folder leaves it.
        EXPECT_TRUE(portable::prepare_workspace_metadata_layout(layout.managed_root, layout.device_id));
    }

    // One file for each device and world: device-state/<device>/sessions/<world>.json below the
    // metadata folder.
    fs::path snapshot_file(std::string_view device) const {
        return layout.metadata_root / "device-state" / std::string(device) / "sessions" / (world + ".json");
    }
    std::string world_arg() const { return "{\"worldId\":\"" + world + "\"}"; }
    std::string resume_args(const std::string& ref) const {
        return "{\"sessionRef\":\"" + ref + "\",\"worldId\":\"" + world + "\"}";
    }
    // The reference follows from the workspace, the device and the world alone, so a test can name
    // a snapshot without listing it first, even one that does not exist.
    std::string ref_of(std::string_view device) const {
        return portable::derive_session_ref(layout.workspace_id, device, world);
    }
    // The items of a session answer as "kind status" in order.
    static std::vector<std::string> kinds_and_status(const json::Document& session) {
        std::vector<std::string> out;
        for (const auto& item : session.root().find("items")->as_array())
            out.push_back(std::string(item.find("itemKind")->as_string()) + " " +
                          std::string(item.find("lifecycleStatus")->as_string()));
        return out;
    }
    // Stores unsaved text for an item directly. The byte count has to match the content: 'unsaved'
    // is 7 bytes.
    void add_draft(storage::DatabasePool& pool, const std::string& item_id) {
        storage::testing::exec_ok(pool,
                                  "INSERT INTO workspace_recovery_drafts (workspace_item_id, source_fingerprint, "
                                  "content, byte_count, created_at, updated_at) VALUES ('" +
                                      item_id + "', zeroblob(32), 'unsaved', 7, 1, 1)");
    }

    // The copy is taken when this is called. What the first device has stored by then is in the
    // second database, apart from its items, and what it stores afterwards is not.
    std::unique_ptr<SecondDevice> second() { return std::make_unique<SecondDevice>(dir, layout, db()); }
};

TEST_F(SessionPublicationTest, ASessionPublishedHereResumesOnAnotherDeviceOfTheWorkspace) {
    // Built before the first device opens anything, so its items can arrive here only through the
    // published file.
    auto b = second();
    // B's own session before it resumes: one item with unsaved text, which survives, and one without.
    ItemInput text_in;
    text_in.kind = "text";
    text_in.content_type = "\"text/plain\"";
    text_in.viewer_state = R"({"kind":"text","viewMode":"source","scrollRatio":0.5,"zoomPercent":100,"dirty":true})";
    auto b_text = parsed(b->call("create_workspace_item", input_json(text_in)).json);
    const std::string b_text_id = text_of(b_text, "id");
    // The draft is what sets this item apart from the image opened next, which has none and has to
    // give way to the resumed session.
    add_draft(*b->state->database, b_text_id);
    ItemInput image_in;
    image_in.kind = "image";
    image_in.content_type = "\"image/png\"";
    ASSERT_TRUE(b->call("create_workspace_item", input_json(image_in)).resolved);

    // A opens a document, a text with unsaved changes and an image whose box B does not have; the PDF
    // is focused last. Every change publishes.
    const std::string pdf = text_of(create(ItemInput{}), "id");
    const std::string text = text_of(create(text_in), "id");
    const std::string orphan = insert_item("image");
    EXPECT_EQ(answer("publish_portable_workspace_session", world_arg()), "null");
    // The text was opened after the PDF and would otherwise be active. The focus also publishes
    // again, so the snapshot holds the new active item.
    ok("focus_workspace_item", "{\"worldId\":\"" + world + "\",\"itemId\":\"" + pdf + "\"}");
    const std::string published = read_text(snapshot_file(layout.device_id));
    // The text was opened as dirty but is published as clean, because its unsaved content stays
    // behind on the first device.
    EXPECT_NE(published.find("\"dirty\": false"), std::string::npos) << published;
    EXPECT_EQ(published.find("\"dirty\": true"), std::string::npos);
    EXPECT_NE(published.find("\"activeItemId\": \"" + pdf + "\""), std::string::npos);

    // B lists A's snapshot, newest first, beside its own, and resumes it.
    auto listed = parsed(b->call("list_portable_sessions", world_arg()).json);
    const auto& sessions = listed.root().find("sessions")->as_array();
    // Two snapshots, although nothing was published here by request: opening items on B has
    // already written one.
    ASSERT_EQ(sessions.size(), 2u) << json::to_compact(listed.root());
    EXPECT_EQ(sessions[0].find("currentDevice")->as_bool(), false);
    // Three items were published, the PDF, the text and the image, and only the image has no box
    // on this device.
    EXPECT_EQ(sessions[0].find("itemCount")->as_uint(), 3u);
    EXPECT_EQ(sessions[0].find("unavailableItemCount")->as_uint(), 1u);
    EXPECT_EQ(sessions[1].find("currentDevice")->as_bool(), true);
    const std::string ref(sessions[0].find("sessionRef")->as_string());
    EXPECT_EQ(ref, ref_of(layout.device_id));

    const std::string before = b->one("SELECT revision FROM workspace_sessions WHERE room_id = '" + world + "'");
    auto resumed = parsed(b->call("resume_portable_workspace_session", resume_args(ref)).json);
    // The draft holder stays; A's text of the same document is that item already; the image without its
    // box here comes back unavailable; the PDF is new and active.
    std::vector<std::string> ids;
    for (const auto& item : resumed.root().find("items")->as_array()) ids.emplace_back(item.find("id")->as_string());
    // B's text with its draft, A's PDF and A's image. B's own image is gone, and A's text was not
    // added a second time.
    ASSERT_EQ(ids.size(), 3u) << json::to_compact(resumed.root());
    EXPECT_EQ(b->one("SELECT COUNT(*) FROM workspace_items WHERE id = '" + b_text_id + "'"), "1");
    EXPECT_EQ(b->one("SELECT COUNT(*) FROM workspace_items WHERE item_kind = 'text'"), "1");
    EXPECT_EQ(b->one("SELECT lifecycle_status FROM workspace_items WHERE item_kind = 'image'"), "unavailable");
    // Resumed items get ids of their own, so none of the first device's ids may turn up in this
    // database.
    EXPECT_EQ(
        b->one("SELECT COUNT(*) FROM workspace_items WHERE id IN ('" + pdf + "', '" + text + "', '" + orphan + "')"),
        "0");
    const std::string new_pdf = b->one("SELECT id FROM workspace_items WHERE item_kind = 'pdf'");
    EXPECT_EQ(text_of(resumed, "activeItemId"), new_pdf);
    EXPECT_EQ(b->one("SELECT lifecycle_status FROM workspace_items WHERE id = '" + new_pdf + "'"), "open");
    // The whole replacement raises the revision by one, however many items it removes and adds.
    EXPECT_EQ(b->one("SELECT revision FROM workspace_sessions WHERE room_id = '" + world + "'"),
              std::to_string(std::stoll(before) + 1));
    // B published what it resumed, under its own device folder.
    EXPECT_TRUE(fs::exists(snapshot_file(kDeviceB)));

    // Resuming the same snapshot again gives the items new ids once more.
    b->call("resume_portable_workspace_session", resume_args(ref));
    // The PDF brought by the first resume holds no draft, so it is replaced like any other item
    // and the new row has a different id.
    EXPECT_NE(b->one("SELECT id FROM workspace_items WHERE item_kind = 'pdf'"), new_pdf);
}

TEST_F(SessionPublicationTest, ResumedItemsMeetThisDevicesLimitsInSnapshotOrder) {
    // Twenty texts are added directly, since opening them one by one would stop at sixteen.
    for (int i = 0; i < 20; ++i) insert_item("text");
    const std::string terminal = insert_item("terminal");
    ASSERT_TRUE(call("publish_portable_workspace_session", world_arg()).resolved);
    auto b = second();
    auto resumed = parsed(b->call("resume_portable_workspace_session", resume_args(ref_of(layout.device_id))).json);
    const auto statuses = kinds_and_status(resumed);
    // Of the twenty texts the first sixteen fill the limit for their kind and the other four are
    // left out.
    EXPECT_EQ(b->one("SELECT COUNT(*) FROM workspace_items WHERE item_kind = 'text'"), "16");
    // A terminal comes back suspended unless its poster is missing here, as it is.
    EXPECT_EQ(b->one("SELECT lifecycle_status FROM workspace_items WHERE item_kind = 'terminal'"), "unavailable");
    // 16 texts and the terminal. It comes after the texts in the snapshot, so reaching the limit
    // of one kind does not end the resume for the others.
    EXPECT_EQ(statuses.size(), 17u);
    (void)terminal;
}

TEST_F(SessionPublicationTest, TerminalsAndProgramWindowsComeBackSuspendedWhereTheyCanRunAgain) {
    // Three different wall segments, one for each poster below.
    const auto segments = rows("SELECT id FROM plan_segments WHERE room_id = '" + world + "' ORDER BY id LIMIT 3");
    ASSERT_EQ(segments.size(), 3u);
    // target is pasted into the statement and fills two columns, the platform and the native
    // target, which is why a poster without one passes "NULL, NULL".
    const auto poster = [&](const std::string& id, const std::string& segment, const std::string& kind,
                            const std::string& target) {
        exec(
            "INSERT INTO wall_posters (id, segment_id, side, kind, title, target_platform, target_native, created_at, "
            "updated_at) VALUES ('" +
            id + "', '" + segment + "', 'negative', '" + kind + "', 'Poster', " + target + ", 1, 1)");
    };
    const std::string terminal = "0190aaaa-0000-7000-8000-00000000000a";
    const std::string program = "0190aaaa-0000-7000-8000-00000000000b";
    const std::string program_elsewhere = "0190aaaa-0000-7000-8000-00000000000c";
    poster(terminal, segments[0], "terminal", "NULL, NULL");
    poster(program, segments[1], "program", "'linux', CAST('/usr/bin/true' AS BLOB)");
    poster(program_elsewhere, segments[2], "program", "'linux', CAST('/usr/bin/false' AS BLOB)");
    // These items refer to the posters by id, and the posters reach B with the copied database.
    insert_item("terminal", terminal);
    insert_item("native_app", program);
    insert_item("native_app", program_elsewhere);
    // An item that was not showable where it was published stays so, whatever its object here.
    const std::string shown_nowhere = insert_item("pdf", file_box);
    exec("UPDATE workspace_items SET lifecycle_status = 'unavailable' WHERE id = '" + shown_nowhere + "'");
    ASSERT_TRUE(call("publish_portable_workspace_session", world_arg()).resolved);

    // Taken after the posters exist and the session is published, so B knows all three posters but
    // has no items until it resumes.
    auto b = second();
    // Launch targets are this device's own: the second program has none on B.
    b->exec("UPDATE wall_posters SET target_platform = NULL, target_native = NULL WHERE id = '" + program_elsewhere +
            "'");
    ASSERT_TRUE(b->call("resume_portable_workspace_session", resume_args(ref_of(layout.device_id))).resolved);
    // Looks items up by the object they show, because their own ids change on resuming.
    const auto status = [&](const std::string& object) {
        return b->one("SELECT lifecycle_status FROM workspace_items WHERE object_id = '" + object + "'");
    };
    // A terminal needs only its poster, while a program window also needs a launch target on this
    // device. Neither comes back as open, since a running process is not carried over in a file.
    EXPECT_EQ(status(terminal), "suspended");
    EXPECT_EQ(status(program), "suspended");
    EXPECT_EQ(status(program_elsewhere), "unavailable");
    // The box and its file are present on B as well, so this status can come only from the
    // snapshot.
    EXPECT_EQ(status(file_box), "unavailable");
    EXPECT_EQ(b->one("SELECT viewer_state_json FROM workspace_items WHERE object_id = '" + terminal + "'"),
              R"({"kind":"terminal","needsRestart":true})");
}

TEST_F(SessionPublicationTest, OtherDevicesSnapshotsAreCheckedBeforeAnythingChanges) {
    const std::string kept = text_of(create(ItemInput{}), "id");
    ItemInput text_in;
    text_in.kind = "text";
    text_in.content_type = "\"text/plain\"";
    create(text_in);
    // A valid snapshot of device C, made from this device's own publication.
    const std::string own = read_text(snapshot_file(layout.device_id));
    // Replacing the device id everywhere makes the content agree with the folder it is put in, so
    // the cases below each break one thing in an otherwise acceptable file.
    const std::string valid = replace_all(own, layout.device_id, std::string(kDeviceC));
    const fs::path target = snapshot_file(kDeviceC);
    // Device C was never started, so nothing has made its folders yet.
    fs::create_directories(target.parent_path());

    struct Case {
        std::string name;
        std::string bytes;
        ErrorKind kind;
    };
    // 600,000 milliseconds are ten minutes.
    const std::string future = util::format_rfc3339_millis(util::now_unix_millis() + 600'000);
    // Most cases are refused as invalid metadata. A snapshot of another world is well formed and
    // signed for the right device, and is refused as an invalid item instead. The size case is 512
    // * 1024 + 1 = 524,289 bytes.
    const std::vector<Case> cases = {
        {"saved ten minutes ahead",
         replace_pattern(valid, "\"savedAt\": \"[^\"]*\"", "\"savedAt\": \"" + future + "\""),
         ErrorKind::InvalidWorkspaceMetadata},
        {"another device's id inside", own, ErrorKind::InvalidWorkspaceMetadata},
        {"another world inside",
         replace_all(valid, "\"worldId\": \"" + world + "\"", "\"worldId\": \"0190aaaa-0000-4000-8000-000000000000\""),
         ErrorKind::InvalidWorkspaceItem},
        {"truncated", valid.substr(0, valid.size() / 2), ErrorKind::InvalidWorkspaceMetadata},
        {"trailing garbage", valid + "x", ErrorKind::InvalidWorkspaceMetadata},
        {"a byte over the cap", std::string(512 * 1024 + 1, ' '), ErrorKind::InvalidWorkspaceMetadata},
        {"an unknown member", replace_all(valid, "\"format\":", "\"extra\": 1, \"format\":"),
         ErrorKind::InvalidWorkspaceMetadata},
    };
    for (const Case& c : cases) {
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before the command reads it.
        std::ofstream(target, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(error_message("resume_portable_workspace_session", resume_args(ref_of(kDeviceC))), message_of(c.kind))
            << c.name;
        // A resume would delete this item and bring its document back under a new id, so finding
        // the old id shows that nothing was replaced.
        EXPECT_EQ(one("SELECT COUNT(*) FROM workspace_items WHERE id = '" + kept + "'"), "1") << c.name;
    }
    // A link in the snapshot's place is never followed.
    fs::remove(target);
    // The link leads to a file that can be read, and the error is the one for unsafe files, not
    // the one for a wrong device id inside.
    fs::create_symlink(snapshot_file(layout.device_id), target);
    EXPECT_EQ(error_message("resume_portable_workspace_session", resume_args(ref_of(kDeviceC))),
              message_of(ErrorKind::UnsafeWorldPackage));
    // This removes the link and not its target. If the link stayed, the write below would go
    // through it and overwrite this device's own snapshot.
    fs::remove(target);

    // One item whose viewer state lacks a member is dropped; the rest resumes.
    std::ofstream(target, std::ios::binary | std::ios::trunc)
        << replace_pattern(valid, "\"selectionEnd\": null,\\s*", "");
    auto resumed = ok("resume_portable_workspace_session", resume_args(ref_of(kDeviceC)));
    // The member was removed from the text item, so the PDF is the only one left.
    EXPECT_EQ(kinds_and_status(resumed), std::vector<std::string>{"pdf open"});

    // A database failure inside the replacement rolls back its delete as well.
    const std::string before = one("SELECT group_concat(id) FROM workspace_items");
    // The trigger makes every insert into the items fail, and as the old items are deleted in the
    // same replacement, this is the point where they could be lost. Being temporary, it belongs to
    // the connection and is not stored in the database file.
    exec("CREATE TEMP TRIGGER refuse_items BEFORE INSERT ON workspace_items BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_TRUE(
        err("resume_portable_workspace_session", resume_args(ref_of(kDeviceC))).root().find("code")->as_string() ==
        "database");
    exec("DROP TRIGGER temp.refuse_items");
    // The same ids as before the attempt, so the deletion was undone together with the failed
    // insert.
    EXPECT_EQ(one("SELECT group_concat(id) FROM workspace_items"), before);

    // References: malformed, and well formed for nobody.
    std::string upper = ref_of(kDeviceC);
    // A capital letter is enough to make a reference malformed, while 64 zeros have the right form
    // and merely match no snapshot. The two get different errors.
    upper[0] = 'A';
    EXPECT_EQ(error_message("resume_portable_workspace_session", resume_args(upper)),
              message_of(ErrorKind::InvalidWorkspaceItem));
    EXPECT_EQ(error_message("resume_portable_workspace_session", resume_args(std::string(64, '0'))),
              message_of(ErrorKind::NotFound));
}

TEST_F(SessionPublicationTest, WithoutAWorkspaceFolderNothingIsPublishedAndNothingResumes) {
    state->workspace_layout.reset();
    create(ItemInput{});
    // Without a folder, publishing does nothing and still answers null, just as it does on
    // success.
    EXPECT_EQ(answer("publish_portable_workspace_session", world_arg()), "null");
    EXPECT_FALSE(fs::exists(snapshot_file(layout.device_id)));
    EXPECT_EQ(error_message("resume_portable_workspace_session", resume_args(ref_of(kDeviceC))),
              message_of(ErrorKind::WorkspaceUnavailable));
    // The world does not exist and the reference is malformed as well, yet the answer is NotFound.
    // The world is looked up before the reference and the folder are considered.
    EXPECT_EQ(error_message("resume_portable_workspace_session",
                            R"({"sessionRef":"x","worldId":"0190aaaa-0000-7000-8000-000000000000"})"),
              message_of(ErrorKind::NotFound));
}

TEST_F(SessionPublicationTest, AFailedPublicationLeavesTheChangeAndIsLoggedOnce) {
    storage::testing::LogWatch log;
    const fs::path sessions = layout.metadata_root / "device-state" / layout.device_id / "sessions";
    fs::remove_all(sessions);
    // A plain file stands where the sessions folder belongs, so no snapshot can be written below
    // it, even by a user whom file permissions would not stop.
    std::ofstream(sessions) << "not a folder";
    const std::string id = text_of(create(ItemInput{}), "id");
    EXPECT_EQ(one("SELECT COUNT(*) FROM workspace_items WHERE id = '" + id + "'"), "1");
    // The log context names the change that was followed by the failed publication, so opening and
    // focusing are counted separately.
    EXPECT_EQ(log.count("workspace_session.portable_publish_after_create"), 1u);
    // Focusing no item is a change like any other and tries to publish too.
    ok("focus_workspace_item", "{\"worldId\":\"" + world + "\",\"itemId\":null}");
    EXPECT_EQ(log.count("workspace_session.portable_publish_after_focus"), 1u);
    // Asked for directly, the failure is the answer.
    EXPECT_FALSE(call("publish_portable_workspace_session", world_arg()).resolved);
}

TEST_F(SessionPublicationTest, ItemsOfDeviceLocalContentStayOnThisDevice) {
    const std::string pdf = text_of(create(ItemInput{}), "id");
    // The file box becomes content of this device only.
    exec("UPDATE boxes SET storage_scope = 'local_world' WHERE id = '" + file_box + "'");
    // The opening had already published the PDF, and changing the box by SQL publishes nothing, so
    // the snapshot has to be written again.
    ASSERT_TRUE(call("publish_portable_workspace_session", world_arg()).resolved);
    const std::string published = read_text(snapshot_file(layout.device_id));
    EXPECT_EQ(published.find(pdf), std::string::npos) << published;
    // The active item was left out of the snapshot, so no id may be given for it there.
    EXPECT_NE(published.find("\"activeItemId\": null"), std::string::npos);
    // The local session keeps its active item.
    EXPECT_EQ(one("SELECT active_item_id FROM workspace_sessions WHERE room_id = '" + world + "'"), pdf);
}

}  // namespace
}  // namespace vantarel::testing
