// The workspace-folder, presence and web-link commands through the dispatcher, with fake services.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/workspace/workspace_folder_commands.hpp"
#include "dispatch/dispatch_test_support.hpp"
#include "error/error_log.hpp"
#include "platform/dialogs.hpp"
#include "platform/known_folders.hpp"
#include "records/commands/presence.hpp"
#include "support/recording_error_log.hpp"
#include "support/recording_opener.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::dispatch::testing {
namespace {

using vantarel::testing::recording_log;

// Checks what the workspace commands themselves do, with a fake service in place of the real one:
// which arguments they refuse, in what order they check, what they pass on and how failures turn
// into replies. The fake writes a line for each call it receives, so a test can prove that a
// refused command did not reach it. The fixture also scripts the picker, opener, restart and known
// folders and captures the error log. Tests that need an active workspace set one in the shared
// state first. The replies below are compared whole, including the code and the retryable flag.
const std::string kWorkspaceUnavailable =
    R"({"code":"io","message":"This workspace must be locally available and writable before Vantarel can use it.","retryable":true})";
const std::string kLaunchFailed =
    R"({"code":"io","message":"The operating system could not launch this shortcut.","retryable":false})";
const std::string kInvalidWorkspaceMetadata =
    R"({"code":"validation","message":"Workspace metadata is invalid. The last valid local world was kept.","retryable":false})";
const std::string kInvalidFolder =
    R"({"code":"validation","message":"Choose an existing, readable folder.","retryable":false})";
const std::string kSelectionExpired =
    R"({"code":"not_found","message":"Choose the workspace folder again.","retryable":true})";

// Each method records its call before it decides on an answer, so refused calls appear in the list
// too. Selections go through the state object the command passes in, which lets tests watch the
// real bookkeeping.
class FakePortableWorkspace : public PortableWorkspaceService {
public:
    Result<records::WorkspaceSelectionDto> collect_workspace_candidates(WorkspaceSelectionState& selections,
                                                                        const std::filesystem::path& folder,
                                                                        bool create_new) override {
        calls.push_back("collect " + folder.string() + (create_new ? " new" : " existing"));
        // The one look at the disk in this fake. It stands for the refusal to open a folder
        // without a workspace, and it returns before anything is added to the selections.
        if (!create_new && !std::filesystem::exists(folder / ".vantarel")) {
            return Unexpected(CoreError(ErrorKind::InvalidWorkspaceMetadata));
        }
        selections.add("sel-1", {folder, std::nullopt, create_new, true});
        return records::WorkspaceSelectionDto{
            "sel-1", folder.filename().string(), "Custom folder", !create_new, true, std::nullopt};
    }
    Result<void> activate_workspace(WorkspaceSelectionState& selections, const std::filesystem::path& data_dir,
                                    std::string_view selection_id, bool confirm_non_empty) override {
        calls.push_back("activate " + data_dir.string() + " " + std::string(selection_id) +
                        (confirm_non_empty ? " confirmed" : ""));
        // Taking the selection is the whole check here. The confirmation is recorded but not
        // enforced, so these tests show that the flag is passed on, not what it does.
        if (!selections.take(selection_id)) return Unexpected(CoreError(ErrorKind::WorkspaceSelectionExpired));
        return {};
    }
    Result<records::DevicePresenceSettingsDto> load_device_presence_settings(
        const storage::WorkspaceLayout& w) override {
        calls.push_back("load settings " + w.workspace_id);
        return settings;
    }
    Result<records::DevicePresenceSettingsDto> save_device_presence_settings(const storage::WorkspaceLayout& w,
                                                                             std::string_view name, bool share,
                                                                             std::string_view session_id) override {
        // The name is recorded exactly as received. Together with the fixed answer below, this
        // shows that the command neither trims the name nor repeats its own arguments in the
        // reply.
        calls.push_back("save settings " + w.workspace_id + " " + std::string(name) +
                        (share ? " shared " : " private ") + std::string(session_id));
        if (name.empty()) return Unexpected(CoreError(ErrorKind::InvalidWorkspaceMetadata));
        // Stored as the service keeps it: trimmed, with its own short identifier and colour.
        return records::DevicePresenceSettingsDto{"a1b2c3d4", "Desk", share, "#4f8cc9"};
    }
    Result<void> write_device_presence(const storage::WorkspaceLayout& w, std::string_view session_id,
                                       const records::DevicePresenceUpdateInput& input) override {
        // A missing world is written as a dash, which keeps it apart from an empty string, and x
        // is cut to a whole number to keep the expected lines short.
        calls.push_back("write presence " + w.workspace_id + " " + std::string(session_id) + " " +
                        input.world_id.value_or("-") + " " + std::to_string(static_cast<int>(input.x)));
        if (input.status == records::DevicePresenceStatus::Stale) {
            return Unexpected(CoreError(ErrorKind::InvalidWorkspaceMetadata));
        }
        return {};
    }
    Result<records::DevicePresenceListDto> collect_device_presence(const storage::WorkspaceLayout& w) override {
        calls.push_back("collect presence " + w.workspace_id);
        records::DevicePresenceListDto list;
        list.devices.push_back({"ref1", "Laptop", "0.1.207", "w1", 1, 2, 0.5, records::DevicePresenceStatus::Active,
                                1700000000000, "#ffaa00"});
        list.skipped_invalid_files = 2;
        return list;
    }
    Result<records::PortableSessionListDto> collect_portable_sessions(const storage::WorkspaceLayout& w,
                                                                      std::string_view world_id) override {
        calls.push_back("collect sessions " + w.workspace_id + " " + std::string(world_id));
        return records::PortableSessionListDto{};
    }

    // The name differs from the Desk that a save returns, so a test can tell a loaded reply from a
    // saved one.
    records::DevicePresenceSettingsDto settings{"a1b2c3d4", "Laptop", true, "#4f8cc9"};
    std::vector<std::string> calls;
};

// Both lookups fail in the same way, so an activation cannot find a data folder to work in.
class FailingFolders final : public platform::KnownFolders {
public:
    platform::FolderResult<std::filesystem::path> local_data_dir() override {
        return Unexpected(platform::KnownFolderError{platform::KnownFolderFailure::CouldNotLocate, "no home", {}});
    }
    platform::FolderResult<std::filesystem::path> documents_dir() override { return local_data_dir(); }
};

class WorkspaceCommandsTest : public DispatchTest {
protected:
    WorkspaceCommandsTest() {
        // The recording log is shared between tests, so entries from an earlier one must be
        // cleared before a test looks at the first context.
        recording_log().contexts.clear();
        recording_log().details.clear();
        app->dialogs = dialogs;
        app->opener = opener;
        // These paths need not exist. The fake service does not open the data folder, it just
        // records the path, and the activation test looks for it in that record.
        app->folders = std::make_shared<platform::FixedKnownFolders>("/data/vantarel", "/home/u/Documents");
        app->restart = [this] {
            ++restarts;
            return IoError::from_errno(ENOENT);
        };
        states.app = app;
        states.portable_workspace = portable;
    }

    // Sets the layout in memory and creates nothing on disk, so a test may name a folder that does
    // not exist. A second call replaces the first layout. The device id and the run id differ,
    // which lets a test see which of the two a command passes on.
    void activate_workspace_at(const std::filesystem::path& root) {
        storage::WorkspaceLayout layout;
        layout.managed_root = root;
        layout.metadata_root = root / ".vantarel";
        layout.workspace_id = "ws-1";
        layout.device_id = "0190a1b2-0000-7000-8000-000000000001";
        states.local_state->workspace_layout = layout;
        states.local_state->run_id = "0190a1b2-0000-4000-8000-0000000000aa";
    }

    std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
    std::shared_ptr<platform::RecordingOpener> opener = std::make_shared<platform::RecordingOpener>();
    std::shared_ptr<ApplicationServices> app = std::make_shared<ApplicationServices>();
    std::shared_ptr<FakePortableWorkspace> portable = std::make_shared<FakePortableWorkspace>();
    int restarts = 0;
    vantarel::testing::TempDir temp;
    ScopedErrorLog logged{&recording_log()};
};

// The text is inserted without escaping, so mode and title must not contain quotes or backslashes.
std::string picker_arguments(std::string_view mode, std::string_view title) {
    return R"({"mode":")" + std::string(mode) + R"(","title":")" + std::string(title) + R"("})";
}

// The result has three states: true for creating, false for opening and empty for a refused pair.
// An empty optional is not equal to false, so the checks for opening cannot pass by accident.
// Matching is exact: a title from the other mode, a capital letter or one trailing space is enough
// to refuse.
TEST(WorkspacePickerPairs, OnlyTheFixedPairsOfEachModePass) {
    EXPECT_EQ(commands::workspace_picker_creates_new("create_new", "Create a Vantarel workspace in this folder"), true);
    EXPECT_EQ(commands::workspace_picker_creates_new("create_new", "Vantarel-werkruimte in deze map maken"), true);
    EXPECT_EQ(commands::workspace_picker_creates_new("open_existing", "Open an existing Vantarel workspace"), false);
    EXPECT_EQ(commands::workspace_picker_creates_new("open_existing", "Bestaande Vantarel-werkruimte openen"), false);
    EXPECT_EQ(commands::workspace_picker_creates_new("create_new", "Open an existing Vantarel workspace"),
              std::nullopt);
    EXPECT_EQ(commands::workspace_picker_creates_new("Create_new", "Create a Vantarel workspace in this folder"),
              std::nullopt);
    EXPECT_EQ(commands::workspace_picker_creates_new("create_new", "Create a Vantarel workspace in this folder "),
              std::nullopt);
    EXPECT_EQ(commands::workspace_picker_creates_new("", ""), std::nullopt);
}

TEST_F(WorkspaceCommandsTest, RefusedPickerPairShowsNoPicker) {
    EXPECT_EQ(call("choose_workspace_folder", picker_arguments("create_new", "Open an existing Vantarel workspace")),
              rejected(kInvalidWorkspaceMetadata));
    EXPECT_EQ(
        call("choose_workspace_folder", picker_arguments("Create_new", "Create a Vantarel workspace in this folder")),
        rejected(kInvalidWorkspaceMetadata));
    // The pair is checked before the picker opens, so a refused request neither shows a dialog nor
    // reaches the service.
    EXPECT_TRUE(dialogs->shown().empty());
    EXPECT_TRUE(portable->calls.empty());
}

TEST_F(WorkspaceCommandsTest, ChosenFolderBecomesAPendingSelection) {
    // The folder is not created, and the command still passes it on. Judging whether a folder can
    // be used is left to the service, and this fake accepts it for a new workspace.
    dialogs->answer_folder(temp.path() / "Shared");
    EXPECT_EQ(call("choose_workspace_folder", picker_arguments("create_new", "Vantarel-werkruimte in deze map maken")),
              resolved(R"({"selectionId":"sel-1","displayName":"Shared","provider":"Custom folder",)"
                       R"("existingWorkspace":false,"nonEmpty":true,"workspaceIdShort":null})"));
    ASSERT_EQ(dialogs->shown().size(), 1u);
    EXPECT_EQ(dialogs->shown()[0].kind, platform::DialogKind::PickFolder);
    // The title from the request is shown unchanged, which is why the allowed pairs are fixed.
    EXPECT_EQ(dialogs->shown()[0].title, "Vantarel-werkruimte in deze map maken");
    EXPECT_EQ(portable->calls, std::vector<std::string>{"collect " + (temp.path() / "Shared").string() + " new"});
    EXPECT_EQ(states.selections->size(), 1u);
}

TEST_F(WorkspaceCommandsTest, CancelledOrUnusablePickerAnswers) {
    // The three answers stop at different places. A cancelled picker is an ordinary null reply, a
    // relative path is refused by the command itself, and an absolute folder without a workspace
    // gets as far as the service.
    dialogs->answer_folder(std::nullopt);
    EXPECT_EQ(call("choose_workspace_folder", picker_arguments("open_existing", "Open an existing Vantarel workspace")),
              resolved("null"));
    dialogs->answer_folder(std::filesystem::path("relative/folder"));
    EXPECT_EQ(call("choose_workspace_folder", picker_arguments("open_existing", "Open an existing Vantarel workspace")),
              rejected(kInvalidFolder));
    // A folder without a workspace, opened as an existing one: the service's refusal, nothing recorded.
    dialogs->answer_folder(temp.path());
    EXPECT_EQ(call("choose_workspace_folder", picker_arguments("open_existing", "Open an existing Vantarel workspace")),
              rejected(kInvalidWorkspaceMetadata));
    EXPECT_EQ(states.selections->size(), 0u);
}

TEST_F(WorkspaceCommandsTest, ActivationRestartsAndNeverAnswersSuccess) {
    // Added directly to the state, so the test does not depend on the picker. The id is one the
    // fake can take, which lets the command go on to the restart.
    states.selections->add("sel-1", {temp.path(), std::nullopt, true, true});
    // The fake restart returns, as a failed exec would: the call reports the failure, not success.
    EXPECT_EQ(call("activate_workspace_selection", R"({"selectionId":"sel-1","confirmNonEmpty":true})"),
              rejected(kLaunchFailed));
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(portable->calls, std::vector<std::string>{"activate /data/vantarel sel-1 confirmed"});
    ASSERT_FALSE(recording_log().contexts.empty());
    // The failed restart is logged under the command's name before any other entry, so the cause
    // can be traced although the reply carries a general message.
    EXPECT_EQ(recording_log().contexts.front(), "activate_workspace_selection");
}

TEST_F(WorkspaceCommandsTest, ActivationFailuresLeaveTheProcessRunning) {
    EXPECT_EQ(call("activate_workspace_selection", R"({"selectionId":"never-issued","confirmNonEmpty":false})"),
              rejected(kSelectionExpired));
    // Replacing the folders works after construction because the commands reach them through the
    // same shared application object.
    app->folders = std::make_shared<FailingFolders>();
    // This id was not issued either, yet the answer is about the workspace and not about an
    // expired selection. The data folder is therefore looked up before the selection is taken, and
    // a failure there does not use one up.
    EXPECT_EQ(call("activate_workspace_selection", R"({"selectionId":"sel-1","confirmNonEmpty":false})"),
              rejected(kWorkspaceUnavailable));
    // The folders still fail here, but the missing argument is what gets reported, so arguments
    // are read before the lookup.
    EXPECT_EQ(call("activate_workspace_selection", R"({"selectionId":"sel-1"})"),
              rejected(text_value("invalid args `confirmNonEmpty` for command `activate_workspace_selection`: "
                                  "command activate_workspace_selection missing required key confirmNonEmpty")));
    EXPECT_EQ(restarts, 0);
}

TEST_F(WorkspaceCommandsTest, OpenWorkspaceFolder) {
    EXPECT_EQ(call("open_workspace_folder"), rejected(kWorkspaceUnavailable));

    activate_workspace_at(temp.path());
    EXPECT_EQ(call("open_workspace_folder"), resolved("null"));
    EXPECT_EQ(opener->calls(), (std::vector<platform::RecordingOpener::Call>{
                                   {platform::RecordingOpener::Action::OpenPath, temp.path().string()}}));

    // Deleted outside the program: the native failure is logged under the command, then mapped.
    activate_workspace_at(temp.path() / "gone");
    // The earlier refusal in this test may have left entries, and the next check compares the
    // complete list of contexts.
    recording_log().contexts.clear();
    EXPECT_EQ(call("open_workspace_folder"), rejected(kLaunchFailed));
    EXPECT_EQ(recording_log().contexts, (std::vector<std::string>{"open_workspace_folder", "core_error"}));
    // Still the one call from the successful opening: the missing folder was noticed before the
    // opener was asked.
    EXPECT_EQ(opener->calls().size(), 1u);

    activate_workspace_at(temp.path());
    // Here the folder exists and the opener itself fails. The caller gets the same reply as for a
    // deleted folder, and the difference is left to the log.
    opener->fail_with(IoError::from_errno(EACCES));
    EXPECT_EQ(call("open_workspace_folder"), rejected(kLaunchFailed));
}

TEST_F(WorkspaceCommandsTest, PresenceCommandsNeedAnActiveWorkspace) {
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"get_device_presence_settings", "{}"},
        {"update_device_presence_settings", R"({"deviceName":"Desk","sharePresence":true})"},
        {"update_device_presence", R"({"input":{"x":1,"z":2,"yaw":0,"status":"active"}})"},
        {"list_device_presence", "{}"},
        {"list_portable_sessions", R"({"worldId":"w1"})"},
    };
    for (const auto& [command, arguments] : calls)
        EXPECT_EQ(call(command, arguments), rejected(kWorkspaceUnavailable)) << command;
    // A malformed argument is refused with its text before the workspace is looked at.
    EXPECT_EQ(call("update_device_presence", "{}"),
              rejected(text_value("invalid args `input` for command `update_device_presence`: command "
                                  "update_device_presence missing required key input")));
    EXPECT_TRUE(portable->calls.empty());
}

TEST_F(WorkspaceCommandsTest, PresenceCommandsAnswerTheServicesRecords) {
    activate_workspace_at(temp.path());
    EXPECT_EQ(
        call("get_device_presence_settings"),
        resolved(R"({"deviceIdShort":"a1b2c3d4","deviceName":"Laptop","sharePresence":true,"avatarColor":"#4f8cc9"})"));
    // The settings as stored, not an echo of the arguments.
    EXPECT_EQ(
        call("update_device_presence_settings", R"({"deviceName":"  Desk  ","sharePresence":false})"),
        resolved(R"({"deviceIdShort":"a1b2c3d4","deviceName":"Desk","sharePresence":false,"avatarColor":"#4f8cc9"})"));
    // The unknown member extra is ignored and not refused. This differs from a missing required
    // key, which fails the call.
    EXPECT_EQ(call("update_device_presence",
                   R"({"input":{"worldId":"w1","x":3,"z":4,"yaw":1,"status":"away","extra":true}})"),
              resolved("null"));
    // The status is valid as an argument, so the command passes it on, and the refusal comes from
    // the service. The call therefore still appears in the list at the end.
    EXPECT_EQ(call("update_device_presence", R"({"input":{"x":3,"z":4,"yaw":1,"status":"stale"}})"),
              rejected(kInvalidWorkspaceMetadata));
    // Coordinates are written as decimals even when whole, so 1 becomes 1.0, while the time of
    // last contact stays an integer in Unix milliseconds.
    EXPECT_EQ(call("list_device_presence"),
              resolved(R"({"devices":[{"deviceRef":"ref1","deviceName":"Laptop","appVersion":"0.1.207",)"
                       R"("activeWorldId":"w1","x":1.0,"z":2.0,"yaw":0.5,"status":"active","lastSeenAt":1700000000000,)"
                       R"("avatarColor":"#ffaa00"}],"skippedInvalidFiles":2})"));
    EXPECT_EQ(call("list_portable_sessions", R"({"worldId":"w1"})"),
              resolved(R"({"sessions":[],"skippedInvalidFiles":0})"));

    // The records carry this run's session id, not the device id.
    const std::string device = "0190a1b2-0000-4000-8000-0000000000aa";
    EXPECT_EQ(portable->calls, (std::vector<std::string>{
                                   "load settings ws-1",
                                   "save settings ws-1   Desk   private " + device,
                                   "write presence ws-1 " + device + " w1 3",
                                   "write presence ws-1 " + device + " - 3",
                                   "collect presence ws-1",
                                   "collect sessions ws-1 w1",
                               }));
}

TEST_F(WorkspaceCommandsTest, WorkspaceCommandsAreRefusedBesideAnInternetWorld) {
    activate_workspace_at(temp.path());
    remote->slot = InternetSessionSlot::Open;
    // The commands are called without arguments, though some require them, and all get the same
    // refusal. The check for an open internet world therefore comes before the arguments are read,
    // and no picker or opener is reached.
    for (const char* command : {"choose_workspace_folder", "activate_workspace_selection", "open_workspace_folder",
                                "list_device_presence", "open_document_link"}) {
        EXPECT_EQ(call(command), rejected(kBlockedByInternetWorld)) << command;
    }
    EXPECT_TRUE(dialogs->shown().empty());
    EXPECT_TRUE(opener->calls().empty());
}

}  // namespace
}  // namespace vantarel::dispatch::testing
