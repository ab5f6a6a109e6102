// The workspace-folder, presence and session-listing commands through the dispatcher with the real
// portable workspace service, on real folders: what a user's choice, activation, heartbeat and listing
// leave on disk and answer.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "commands/workspace/portable_workspace_service.hpp"
#include "dispatch/dispatch_test_support.hpp"
#include "platform/dialogs.hpp"
#include "platform/known_folders.hpp"
#include "portable/device_presence.hpp"
#include "portable/session_snapshots.hpp"
#include "portable/workspace_documents.hpp"
#include "portable/workspace_registry.hpp"
#include "records/workspace/device.hpp"
#include "support/hostile_workspace.hpp"
#include "support/recording_opener.hpp"
#include "support/temp_dir.hpp"
#include "util/time.hpp"

namespace vantarel::dispatch::testing {
namespace {

namespace fs = std::filesystem;
namespace ws = records::workspace;
using vantarel::testing::TempDir;
using vantarel::testing::write_bytes;

// Runs the workspace commands through the dispatcher against real temporary folders, then checks
// both the reply and the files left on disk. The fixture scripts the folder picker, fixes the data
// and documents folders, and swaps the restart for one that counts and fails, so an activation
// comes back with a launch error instead of ending the process. Each test starts with
// open_workspace, which puts a layout and a run id into the state the commands read. The presence
// and session tests then plant records under device-state as other devices would, call a listing,
// and compare order, counts and references.
constexpr std::string_view kRunId = "5d2f8e1a-3c4b-4d6e-9f7a-8b9c0d1e2f3a";
constexpr std::string_view kWorld = "3e9a1c52-7b4d-4f80-9a1e-5c6d7e8f9a0b";
// Well formed and different from kWorld in its first digit alone. It goes inside a snapshot whose
// file is named after kWorld, so the file name and the content disagree.
constexpr std::string_view kOtherWorld = "4e9a1c52-7b4d-4f80-9a1e-5c6d7e8f9a0b";

// Looks for a fragment anywhere in the reply, so a caller may pass the start of a message or a
// piece of raw JSON. A resolved reply fails even when it contains the text.
bool refused_with(const Reply& reply, std::string_view message) {
    return !reply.resolved && reply.json.find(message) != std::string::npos;
}

// Finds the first string member of that name by plain text search. Escapes are not decoded, and a
// member that is absent or holds null gives an empty string, because the searched key includes the
// opening quote of the value. That is enough for selection ids.
std::string member(const std::string& json, const std::string& name) {
    const std::string key = "\"" + name + "\":\"";
    const auto at = json.find(key);
    if (at == std::string::npos) return {};
    const auto start = at + key.size();
    return json.substr(start, json.find('"', start) - start);
}

constexpr std::string_view kExpired = "Choose the workspace folder again.";
constexpr std::string_view kConfirm = "Confirm before initializing this non-empty folder as a Vantarel workspace.";
constexpr std::string_view kMismatch = "The selected folder belongs to a different Vantarel workspace.";
constexpr std::string_view kInvalidMetadata = "Workspace metadata is invalid.";
constexpr std::string_view kLaunch = "The operating system could not launch this shortcut.";
// A piece of the error's JSON rather than its message, so a check against it proves the error code
// and says nothing about the wording.
constexpr std::string_view kInvalidPreferences = R"("code":"validation")";

class PortableServiceTest : public DispatchTest {
protected:
    // The members declared below are initialized before this body runs, so dialogs and data are
    // ready to be handed over. The services are shared pointers: a test that scripts dialogs later
    // changes the same object the commands use.
    PortableServiceTest() {
        app->dialogs = dialogs;
        app->opener = std::make_shared<platform::RecordingOpener>();
        app->folders = std::make_shared<platform::FixedKnownFolders>(data, documents.path());
        // Counts the attempt and returns an error, as a restart that could not happen would. By
        // then the activation has done its disk work, which is why the tests read a kLaunch
        // refusal as an activation that went through.
        app->restart = [this] {
            ++restarts;
            return IoError::from_errno(ENOENT);
        };
        states.app = app;
        states.portable_workspace = std::make_shared<commands::PortableWorkspaceOperations>();
    }

    // Opens the default workspace as a start would and makes it the active one.
    const storage::WorkspaceLayout& open_workspace() {
        // EXPECT is used because a fatal ASSERT needs a function returning void. The returned
        // reference points into the shared local state, so it stays usable for as long as that
        // layout is not replaced.
        auto layout = portable::load_workspace_registry(data, documents.path());
        EXPECT_TRUE(layout);
        states.local_state->workspace_layout = *layout;
        states.local_state->run_id = std::string(kRunId);
        return *states.local_state->workspace_layout;
    }

    // The scripted answer has to be queued before the call, since the command asks for the folder
    // while it runs. Mode and title are sent as a matching pair.
    Reply choose(const fs::path& folder, bool create_new) {
        dialogs->answer_folder(folder);
        return call("choose_workspace_folder",
                    create_new ? R"({"mode":"create_new","title":"Create a Vantarel workspace in this folder"})"
                               : R"({"mode":"open_existing","title":"Open an existing Vantarel workspace"})");
    }
    Reply activate(const std::string& id, bool confirm) {
        return call("activate_workspace_selection",
                    R"({"selectionId":")" + id + R"(","confirmNonEmpty":)" + (confirm ? "true" : "false") + "}");
    }
    // Reads the registry file again on each call, so it shows what an activation left on disk and
    // not what the running process holds in memory.
    std::string active_registered() const {
        return portable::read_workspace_document<ws::WorkspaceRegistry>(data / "workspace-registry.json",
                                                                        portable::kSmallDocumentCap)
            ->active_workspace_id;
    }

    TempDir home;
    // Built from home, so home must stay declared above it: members are initialized in declaration
    // order. It names a folder inside the temporary one, which keeps the registry and settings
    // apart from the documents and chosen folders.
    fs::path data = home / "data";
    TempDir documents;
    TempDir folders;
    std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
    std::shared_ptr<ApplicationServices> app = std::make_shared<ApplicationServices>();
    int restarts = 0;
};

TEST_F(PortableServiceTest, AnEmptyFolderBecomesTheActiveWorkspaceAndTheAppRestarts) {
    open_workspace();
    const fs::path folder = folders / "Team";
    fs::create_directory(folder);
    const Reply chosen = choose(folder, true);
    ASSERT_TRUE(chosen.resolved) << chosen.json;
    EXPECT_NE(chosen.json.find(R"("displayName":"Team","provider":"Custom folder","existingWorkspace":false,)"
                               R"("nonEmpty":false,"workspaceIdShort":null)"),
              std::string::npos)
        << chosen.json;
    // The new run opens it; this run answers only when the restart could not happen.
    EXPECT_TRUE(refused_with(activate(member(chosen.json, "selectionId"), false), kLaunch));
    EXPECT_EQ(restarts, 1);
    // The folder's manifest and the registry in the data folder must name the same workspace. Both
    // are written although the restart failed, so the next start would find the new workspace.
    const auto manifest = portable::read_workspace_manifest(folder);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(active_registered(), manifest->workspace_id);
    // Returns the device already stored in the data folder, whose id names the claim file that the
    // activation left in the new workspace.
    const auto device = portable::load_or_create_local_device(data);
    EXPECT_TRUE(fs::is_regular_file(portable::device_claim_path(folder, device->device_id)));

    // Reopening it as an existing workspace shows its id; making a new one there is refused.
    const Reply existing = choose(folder, false);
    // The short id is the first eight characters of the workspace id. The folder counts as
    // non-empty now because the activation put the workspace metadata into it.
    EXPECT_NE(existing.json.find(R"("existingWorkspace":true,"nonEmpty":true,"workspaceIdShort":")" +
                                 manifest->workspace_id.substr(0, 8) + "\""),
              std::string::npos)
        << existing.json;
    EXPECT_TRUE(refused_with(choose(folder, true), kMismatch));
}

TEST_F(PortableServiceTest, ANonEmptyFolderNeedsConfirmationAndASelectionIsUsedOnce) {
    open_workspace();
    const std::string before = active_registered();
    const fs::path folder = folders / "Photos";
    fs::create_directory(folder);
    // A hidden file of zero bytes is enough to make the folder non-empty, so neither the size nor
    // the visibility of an entry excuses the user from confirming.
    write_bytes(folder / ".hidden", "");
    const Reply chosen = choose(folder, true);
    ASSERT_NE(chosen.json.find(R"("nonEmpty":true)"), std::string::npos) << chosen.json;
    const std::string id = member(chosen.json, "selectionId");
    // The refusal itself uses up the selection. The second call has the right confirmation but the
    // same id, so it is told to choose again, and the user has to go back through the picker.
    EXPECT_TRUE(refused_with(activate(id, false), kConfirm));
    EXPECT_TRUE(refused_with(activate(id, true), kExpired));
    // A refused activation must leave no trace: the registry still names the former workspace, no
    // metadata folder appears beside the user's file, and no restart was tried.
    EXPECT_EQ(active_registered(), before);
    EXPECT_FALSE(fs::exists(folder / ".vantarel"));
    EXPECT_EQ(restarts, 0);

    // Confirmed from the start: it becomes the workspace.
    EXPECT_TRUE(refused_with(activate(member(choose(folder, true).json, "selectionId"), true), kLaunch));
    EXPECT_EQ(active_registered(), portable::read_workspace_manifest(folder)->workspace_id);
}

TEST_F(PortableServiceTest, NineChoicesPushTheFirstOut) {
    const storage::WorkspaceLayout& layout = open_workspace();
    std::vector<std::string> ids;
    // The same folder is chosen nine times, and each choice still gets an entry of its own. Eight
    // are kept, so the ninth drops ids[0], while ids[1] is now the oldest and can still be
    // activated.
    for (int i = 0; i < 9; ++i) ids.push_back(member(choose(layout.managed_root, false).json, "selectionId"));
    EXPECT_EQ(states.selections->size(), 8u);
    EXPECT_TRUE(refused_with(activate(ids[0], false), kExpired));
    EXPECT_TRUE(refused_with(activate(ids[1], false), kLaunch));
}

TEST_F(PortableServiceTest, AFolderWithoutWorkspaceCannotBeOpenedAsOne) {
    open_workspace();
    // The first folder exists but holds no workspace, and the second does not exist at all. The
    // two get different messages, and neither refusal stores a selection that could be activated
    // later.
    EXPECT_TRUE(refused_with(choose(folders.path(), false), kInvalidMetadata));
    EXPECT_TRUE(refused_with(choose(folders / "missing", true),
                             "This workspace must be locally available and writable before Vantarel can use it."));
    EXPECT_EQ(states.selections->size(), 0u);
}

// ---- presence ----------------------------------------------------------------------------------------

ws::PresenceRecord presence_of(const storage::WorkspaceLayout& layout, const std::string& device,
                               std::int64_t heartbeat,
                               ws::PortablePresenceStatus status = ws::PortablePresenceStatus::Active) {
    // The values are positional and must follow the order in which the record declares its fields.
    // Heartbeat is given in Unix milliseconds and stored as text, so tests can write ages as plain
    // subtractions from now.
    return ws::PresenceRecord{std::string(ws::kPresenceRecordFormat),
                              1,
                              layout.workspace_id,
                              device,
                              std::string(kRunId),
                              "Laptop",
                              "0.1.207",
                              std::string(kWorld),
                              1.5,
                              -2.0,
                              0.25,
                              status,
                              util::format_rfc3339_millis(heartbeat),
                              7,
                              "#DB2777"};
}

fs::path device_folder(const storage::WorkspaceLayout& layout, const std::string& device) {
    const fs::path folder = layout.metadata_root / "device-state" / device;
    // Creating the sessions folder also creates the device's own folder above it, so one call
    // prepares the place for both presence.json and the session files.
    fs::create_directories(folder / "sessions");
    return folder;
}

TEST_F(PortableServiceTest, SettingsAndHeartbeatsOfThisDevice) {
    const storage::WorkspaceLayout& layout = open_workspace();
    const std::string short_id = layout.device_id.substr(0, 8);
    // No settings were saved before this call, so the reply shows the defaults: a name made from
    // the first eight characters of the device id, sharing turned on, and a colour derived from
    // the full id.
    const Reply settings = call("get_device_presence_settings");
    EXPECT_EQ(settings, resolved(R"({"deviceIdShort":")" + short_id + R"(","deviceName":"Device )" + short_id +
                                 R"(","sharePresence":true,"avatarColor":")" +
                                 portable::derive_avatar_color(layout.device_id) + R"("})"));
    EXPECT_TRUE(fs::is_regular_file(data / "presence-settings.json"));
    const auto profile = portable::read_workspace_document<ws::DeviceProfileRecord>(
        layout.metadata_root / "device-state" / layout.device_id / "device.json", portable::kSmallDocumentCap);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->device_name, "Device " + short_id);

    // Reads the file afresh each time, so every check below sees what the last command left on
    // disk.
    const auto own = [&] { return portable::read_own_presence(layout); };
    const std::string world(kWorld);
    // The sequence starts at 1 and rises by one with each accepted heartbeat, even when the
    // heartbeat repeats the same values. The x of 10000 is accepted here, while 10000.5 is refused
    // further down.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(call("update_device_presence",
                       R"({"input":{"worldId":")" + world + R"(","x":10000,"z":-3,"yaw":1,"status":"away"}})"),
                  resolved("null"));
        EXPECT_EQ(own()->sequence, static_cast<std::uint64_t>(i));
    }
    EXPECT_EQ(own()->app_session_id, kRunId);  // this run's id, not the device's
    EXPECT_EQ(own()->status, ws::PortablePresenceStatus::Away);

    for (const char* bad :
         {R"({"x":10000.5,"z":0,"yaw":0,"status":"active"})", R"({"x":0,"z":0,"yaw":1001,"status":"active"})",
          R"({"worldId":"not-a-world","x":0,"z":0,"yaw":0,"status":"active"})"})
        EXPECT_TRUE(
            refused_with(call("update_device_presence", std::string(R"({"input":)") + bad + "}"), kInvalidMetadata))
            << bad;
    // Stale is a status that the listing works out from age, so a device may not report it about
    // itself while sharing is on.
    EXPECT_TRUE(refused_with(call("update_device_presence", R"({"input":{"x":0,"z":0,"yaw":0,"status":"stale"}})"),
                             kInvalidPreferences));
    // Four refused updates have passed since the third heartbeat, and none of them used up a
    // sequence number or rewrote the record.
    EXPECT_EQ(own()->sequence, 3u);

    // A name with a leading space is refused and not trimmed. The length limit lies between the
    // next two requests: 65 characters are refused and 64 are accepted.
    EXPECT_TRUE(refused_with(call("update_device_presence_settings", R"({"deviceName":" Desk","sharePresence":true})"),
                             kInvalidPreferences));
    EXPECT_TRUE(refused_with(call("update_device_presence_settings",
                                  R"({"deviceName":")" + std::string(65, 'd') + R"(","sharePresence":true})"),
                             kInvalidPreferences));
    // Turning sharing off leaves an offline record at the last place; later heartbeats are dropped.
    EXPECT_TRUE(call("update_device_presence_settings",
                     R"({"deviceName":")" + std::string(64, 'd') + R"(","sharePresence":false})")
                    .resolved);
    EXPECT_EQ(own()->status, ws::PortablePresenceStatus::Offline);
    EXPECT_EQ(own()->active_world_id, world);
    EXPECT_EQ(own()->x, 10000);
    EXPECT_EQ(own()->sequence, 4u);
    EXPECT_EQ(call("update_device_presence", R"({"input":{"x":0,"z":0,"yaw":0,"status":"active"}})"), resolved("null"));
    // The same stale status was refused above while sharing was on. With sharing off the heartbeat
    // is dropped before its status is judged, so it resolves, and the sequence stays at 4.
    EXPECT_EQ(call("update_device_presence", R"({"input":{"x":0,"z":0,"yaw":0,"status":"stale"}})"), resolved("null"));
    EXPECT_EQ(own()->sequence, 4u);

    // With the record gone the count starts over at 1, which shows that the next sequence number
    // comes from the existing file and is not kept anywhere else.
    fs::remove(layout.metadata_root / "device-state" / layout.device_id / "presence.json");
    ASSERT_TRUE(portable::mark_device_presence_offline(layout, kRunId));
    EXPECT_EQ(own()->sequence, 1u);
}

// A workspace folder deleted, or on a drive that went away, while the program runs: the commands that need
// it say the workspace is unavailable and never make it again as an empty folder in its place; once it is
// back they work again.
TEST_F(PortableServiceTest, AWorkspaceFolderThatWentAwayIsNotMadeAgain) {
    const storage::WorkspaceLayout& layout = open_workspace();
    const fs::path away = folders / "away";
    // The layout in memory still names the old path, which is the state of a running program whose
    // folder has vanished. The renamed folder keeps its content, so moving it back restores the
    // same workspace.
    fs::rename(layout.managed_root, away);
    const std::string heartbeat = R"({"input":{"x":0,"z":0,"yaw":0,"status":"active"}})";
    constexpr std::string_view kUnavailable =
        "This workspace must be locally available and writable before Vantarel can use it.";
    EXPECT_TRUE(refused_with(call("update_device_presence", heartbeat), kUnavailable));
    EXPECT_FALSE(call("list_device_presence").resolved);
    // Checked after both a writing and a reading command, because either could create missing
    // parent folders on its way. The moved folder must not have received a heartbeat either.
    EXPECT_FALSE(fs::exists(layout.managed_root));
    EXPECT_FALSE(fs::exists(away / ".vantarel" / "device-state" / layout.device_id / "presence.json"));

    fs::rename(away, layout.managed_root);
    EXPECT_EQ(call("update_device_presence", heartbeat), resolved("null"));
    EXPECT_TRUE(portable::read_own_presence(layout));
}

TEST_F(PortableServiceTest, OtherDevicesAreListedByStatusAndAge) {
    const storage::WorkspaceLayout& layout = open_workspace();
    const std::int64_t now = util::now_unix_millis();
    const auto plant = [&](const std::string& device, const ws::PresenceRecord& record) {
        // Writes the record straight to disk, past the service, as a file synchronized from
        // another device would arrive. The service has no chance to correct or refuse it before
        // the listing reads it.
        write_bytes(device_folder(layout, device) / "presence.json", *ws::to_indented_finite(record));
    };
    const std::string a = "0a000000-0000-4000-8000-000000000001", b = "0b000000-0000-4000-8000-000000000002",
                      c = "0c000000-0000-4000-8000-000000000003", d = "0d000000-0000-4000-8000-000000000004",
                      e = "0e000000-0000-4000-8000-000000000005", f = "0f000000-0000-4000-8000-000000000006";
    plant(a, presence_of(layout, a, now - 120'000, ws::PortablePresenceStatus::Offline));
    // Planted as active but 91 seconds old, so the listing has to turn it into stale. No planted
    // record says stale itself, which makes the later search for that status a test of the age
    // rule.
    plant(b, presence_of(layout, b, now - 91'000));
    plant(c, presence_of(layout, c, now - 5'000, ws::PortablePresenceStatus::Away));
    plant(d, presence_of(layout, d, now - 20'000));
    plant(e, presence_of(layout, e, now - 1'000));
    plant(f, presence_of(layout, f, now + 301'000));  // from the future: skipped
    write_bytes(device_folder(layout, e) / "presence (conflicted copy).json", "{}");
    // The suffix is in capitals here and in small letters in the session test, and both are
    // counted, so the match must ignore case.
    write_bytes(device_folder(layout, e) / "x.PARTIAL", "{}");
    fs::create_directories(layout.metadata_root / "device-state" / "not-a-device");
    plant(layout.device_id, presence_of(layout, layout.device_id, now));  // never lists itself

    const Reply listed = call("list_device_presence");
    ASSERT_TRUE(listed.resolved) << listed.json;
    const auto ref = [&](const std::string& device) {
        return portable::derive_device_ref(layout.workspace_id, device);
    };
    std::vector<std::string> order;
    // The step of 13 is the length of the searched text, from its first quote to the quote that
    // opens the value. The 64 characters after it are the reference.
    for (std::size_t at = listed.json.find("\"deviceRef\":\""); at != std::string::npos;
         at = listed.json.find("\"deviceRef\":\"", at + 1))
        order.push_back(listed.json.substr(at + 13, 64));
    // Status decides first and age second. The active devices e (1 s) and d (20 s) lead, then c,
    // which is away, although its 5 s is fresher than d. The stale b follows, and the offline a
    // comes last.
    EXPECT_EQ(order, (std::vector<std::string>{ref(e), ref(d), ref(c), ref(b), ref(a)}));
    EXPECT_NE(listed.json.find(R"("status":"stale")"), std::string::npos);
    EXPECT_EQ(listed.json.find(layout.device_id), std::string::npos);
    // The four are the record from the future, the conflicted copy, the partial file and the
    // folder that is not named by a device id. This device's own record is left out without being
    // counted.
    EXPECT_NE(listed.json.find(R"("skippedInvalidFiles":4})"), std::string::npos) << listed.json;
}

TEST_F(PortableServiceTest, HostilePresenceFilesAreSkippedAndCounted) {
    const storage::WorkspaceLayout& layout = open_workspace();
    const std::string other = "0a000000-0000-4000-8000-000000000001";
    const std::string valid = *ws::to_indented_finite(presence_of(layout, other, util::now_unix_millis()));
    for (const auto& hostile : vantarel::testing::hostile_document_files(valid, portable::kSmallDocumentCap)) {
        SCOPED_TRACE(hostile.name);
        // Clears what the previous variant left, including a link's target, so that a count of one
        // can come from the present variant alone. The call to device_folder then makes the folder
        // again.
        fs::remove_all(layout.metadata_root / "device-state" / other);
        hostile.plant(device_folder(layout, other) / "presence.json");
        const Reply listed = call("list_device_presence");
        ASSERT_TRUE(listed.resolved);
        // A variant with nothing in expected is one the reader must accept, so the device is
        // listed. A missing file is no error: the device has no presence, and nothing is counted.
        if (!hostile.expected) {
            EXPECT_NE(listed.json.find(R"("skippedInvalidFiles":0})"), std::string::npos) << listed.json;
            EXPECT_NE(listed.json.find("\"deviceName\":\"Laptop\""), std::string::npos);
        } else if (hostile.name == "missing") {
            EXPECT_EQ(listed, resolved(R"({"devices":[],"skippedInvalidFiles":0})"));
        } else {
            // A link leaves its target beside it, which is not counted.
            EXPECT_EQ(listed, resolved(R"({"devices":[],"skippedInvalidFiles":1})"));
        }
    }
}

TEST_F(PortableServiceTest, AtMost128DeviceFoldersAreExamined) {
    const storage::WorkspaceLayout& layout = open_workspace();
    for (int i = 0; i < 129; ++i) {
        // Adding i to a one followed by twelve zeros and dropping the first digit pads i to twelve
        // digits, the length of an id's last group. For example, 5 becomes 000000000005.
        const std::string digits = std::to_string(1000000000000 + i).substr(1);
        fs::create_directories(layout.metadata_root / "device-state" / ("10000000-0000-4000-8000-" + digits));
    }
    // 130 entries with this device's own: 128 examined, one more counted.
    EXPECT_EQ(call("list_device_presence"), resolved(R"({"devices":[],"skippedInvalidFiles":1})"));
}

// ---- session snapshots -------------------------------------------------------------------------------

ws::PortableSessionItem text_item(const std::string& id) {
    ws::PortableSessionItem item;
    item.id = id;
    item.item_kind = ws::WorkspaceItemKind::Text;
    item.object_id = "6a000000-0000-4000-8000-000000000001";
    item.content_type = "text/markdown";
    item.title = "Notes";
    // The two empty optionals are written out as null members. The listing test relies on this
    // when it finds and removes selectionEnd from the text.
    item.viewer_state.state = ws::TextViewerState{"source", 0.5, 100, std::nullopt, std::nullopt, false};
    return item;
}

// Device and save time vary while the rest stays valid, so a test can spoil one property and know
// that it caused the skip. The items are taken by value and moved into the snapshot.
ws::PortableSessionSnapshot snapshot_of(const storage::WorkspaceLayout& layout, const std::string& device,
                                        std::int64_t saved_at, std::vector<ws::PortableSessionItem> items) {
    ws::PortableSessionSnapshot s;
    s.format = std::string(ws::kSessionSnapshotFormat);
    s.format_version = 1;
    s.workspace_id = layout.workspace_id;
    s.device_id = device;
    s.app_session_id = std::string(kRunId);
    s.device_name = "Laptop";
    s.app_version = "0.1.207";
    s.saved_at = util::format_rfc3339_millis(saved_at);
    s.world_id = std::string(kWorld);
    s.session_revision = 3;
    s.max_open_items = 32;
    s.items = std::move(items);
    return s;
}

TEST_F(PortableServiceTest, SessionsOfAWorldAreListedNewestFirst) {
    const storage::WorkspaceLayout& layout = open_workspace();
    const std::int64_t now = util::now_unix_millis();
    const auto plant = [&](const std::string& device, const std::string& text, std::string_view world = kWorld) {
        // The file name carries the world, independently of the world_id inside the text. Passing
        // the text ready made also lets a test plant a document that the writer would not produce.
        write_bytes(device_folder(layout, device) / "sessions" / (std::string(world) + ".json"), text);
    };
    const std::string a = "0a000000-0000-4000-8000-000000000001", b = "0b000000-0000-4000-8000-000000000002",
                      c = "0c000000-0000-4000-8000-000000000003", d = "0d000000-0000-4000-8000-000000000004",
                      e = "0e000000-0000-4000-8000-000000000005";
    auto terminal = text_item("7a000000-0000-4000-8000-000000000002");
    // The three items of this snapshot are one plain text, one terminal and one unavailable. The
    // expected reply counts all three as items, with one suspended and one unavailable.
    terminal.item_kind = ws::WorkspaceItemKind::Terminal;
    terminal.viewer_state.state = ws::TerminalViewerState{true};
    auto gone = text_item("7a000000-0000-4000-8000-000000000003");
    gone.lifecycle_status = ws::WorkspaceLifecycleStatus::Unavailable;
    plant(a, *ws::to_indented_finite(snapshot_of(layout, a, now - 60'000,
                                                 {text_item("7a000000-0000-4000-8000-000000000001"), terminal, gone})));
    // One item without its selectionEnd member is dropped and counted; the rest is listed.
    std::string lacking = *ws::to_indented_finite(
        snapshot_of(layout, b, now + 240'000, {text_item("7b000000-0000-4000-8000-000000000001")}));
    // The search depends on the exact spacing of the indented writer, so the assertion stops the
    // test if that changes. The comma is removed with the member, which keeps the text valid JSON.
    const auto at = lacking.find("\"selectionEnd\": null,");
    ASSERT_NE(at, std::string::npos) << lacking;
    lacking.erase(at, std::string("\"selectionEnd\": null,").size());
    plant(b, lacking);
    plant(c, *ws::to_indented_finite(snapshot_of(layout, c, now + 600'000, {})));  // ten minutes ahead
    std::vector<ws::PortableSessionItem> many;
    // Starting the suffix at 10 keeps it at two digits, from 10 to 74, so all 65 ids have the
    // right length and differ. The snapshot is then skipped for its number of items.
    for (int i = 0; i < 65; ++i)
        many.push_back(text_item("7d000000-0000-4000-8000-0000000000" + std::to_string(10 + i)));
    plant(d, *ws::to_indented_finite(snapshot_of(layout, d, now, many)));
    auto elsewhere = snapshot_of(layout, e, now, {});
    elsewhere.world_id = std::string(kOtherWorld);
    plant(e, *ws::to_indented_finite(elsewhere));
    write_bytes(device_folder(layout, e) / "sessions" / "Conflicted Copy of x.json", "{}");
    write_bytes(device_folder(layout, e) / "sessions" / "y.partial", "{}");
    plant(layout.device_id, *ws::to_indented_finite(snapshot_of(layout, layout.device_id, now - 1'000, {})));

    const Reply listed = call("list_portable_sessions", R"({"worldId":")" + std::string(kWorld) + R"("})");
    const auto ref = [&](const std::string& device) {
        return portable::derive_session_ref(layout.workspace_id, device, kWorld);
    };
    // Order follows the save time: b four minutes ahead, this device a second ago, a a minute ago.
    // Being slightly ahead is tolerated, ten minutes is not. Unlike the presence listing, this one
    // includes the current device and marks it. The six skips are b's item, the snapshots of c, d
    // and e, the conflicted copy and the partial file.
    EXPECT_EQ(listed, resolved(R"({"sessions":[)"
                               R"({"sessionRef":")" +
                               ref(b) + R"(","deviceName":"Laptop","worldId":")" + std::string(kWorld) +
                               R"(","itemCount":0,"unavailableItemCount":0,"suspendedItemCount":0,"savedAt":)" +
                               std::to_string(now + 240'000) +
                               R"(,"currentDevice":false},)"
                               R"({"sessionRef":")" +
                               ref(layout.device_id) + R"(","deviceName":"Laptop","worldId":")" + std::string(kWorld) +
                               R"(","itemCount":0,"unavailableItemCount":0,"suspendedItemCount":0,"savedAt":)" +
                               std::to_string(now - 1'000) +
                               R"(,"currentDevice":true},)"
                               R"({"sessionRef":")" +
                               ref(a) + R"(","deviceName":"Laptop","worldId":")" + std::string(kWorld) +
                               R"(","itemCount":3,"unavailableItemCount":1,"suspendedItemCount":1,"savedAt":)" +
                               std::to_string(now - 60'000) +
                               R"(,"currentDevice":false}],)"
                               R"("skippedInvalidFiles":6})"));
    EXPECT_TRUE(refused_with(call("list_portable_sessions", R"({"worldId":"WORLD"})"), kInvalidMetadata));

    // Found again by its reference; a malformed or unknown reference is refused.
    const auto found = portable::read_portable_session_snapshot(layout, ref(a), kWorld);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->items.size(), 3u);
    std::string upper = ref(a);
    // A capital letter makes the reference malformed whatever its first character was, and that is
    // a different error from the well-formed reference of zeros, which matches no session.
    upper[0] = 'A';
    EXPECT_EQ(portable::read_portable_session_snapshot(layout, upper, kWorld).error().kind(),
              ErrorKind::InvalidWorkspaceItem);
    EXPECT_EQ(portable::read_portable_session_snapshot(layout, std::string(64, '0'), kWorld).error().kind(),
              ErrorKind::NotFound);
}

}  // namespace
}  // namespace vantarel::dispatch::testing
