// Closing the window through the command, with the closing services the started program registers: the
// real synchronisation pass and checkpoint of the background tasks, on a workspace opened as the program
// opens it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/background_services.hpp"
#include "app/startup_wiring.hpp"
#include "portable/device_presence.hpp"
#include "portable/workspace_documents.hpp"
#include "portable/workspace_registry.hpp"
#include "records/workspace/manifest.hpp"
#include "support/workspace_session_support.hpp"
#include "use_cases/folder_views.hpp"
#include "use_cases/storage_startup.hpp"

namespace vantarel::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSync = "portable_workspace.application_close_sync_and_checkpoint";
constexpr std::string_view kBackup = "world_backup.application_close";

// No internet world loading or shown.
class LocalWorldShown final : public dispatch::RemoteWorldService {
public:
    std::uint64_t loads_in_progress() const override { return 0; }
    dispatch::InternetSessionSlot session_slot() const override { return dispatch::InternetSessionSlot::Empty; }
};

class StartedWindowClose : public testing::SessionTest {
protected:
    StartedWindowClose() {
        records::workspace::WorkspaceManifest manifest{std::string(records::workspace::kWorkspaceManifestFormat), 1,
                                                       layout.workspace_id, "2026-01-01T00:00:00.000Z", 1};
        EXPECT_TRUE(portable::prepare_workspace_metadata_layout(layout.managed_root, layout.device_id));
        EXPECT_TRUE(portable::write_workspace_document(layout.managed_root, layout.device_id,
                                                       portable::workspace_manifest_path(layout.managed_root), manifest,
                                                       portable::kSmallDocumentCap));
        // Started again as the program starts: with the portable workspace opened.
        states.local_state.reset();
        state.reset();
        auto started = use_cases::start_storage(layout, false);
        if (!started) throw std::runtime_error("storage start-up failed: " + started.error().log_text());
        state = std::make_shared<storage::LocalState>(std::move(*started));
        if (state->workspace_layout) state->workspace_layout->local_data_dir = layout.local_data_dir;
        states.local_state = state;
        states.folder_views = use_cases::attach_folder_views(*state);
        states.preferences =
            std::make_shared<dispatch::PreferenceState>(dispatch::PreferenceState{state->database, state->write_gate});
        states.remote_world = std::make_shared<LocalWorldShown>();
        states.closing = window_closing_services(startup_background_services());
        states.world_load->open(world);
    }

    fs::path device_folder(std::string_view kind) const { return layout.metadata_root / kind / layout.device_id; }
    // The texts of the JSON files in one of this device's folders.
    std::vector<std::string> documents(std::string_view kind) const {
        std::vector<std::string> out;
        if (!fs::is_directory(device_folder(kind))) return out;
        for (const auto& entry : fs::directory_iterator(device_folder(kind))) {
            if (entry.path().extension() != ".json") continue;
            std::stringstream text;
            text << std::ifstream(entry.path()).rdbuf();
            out.push_back(text.str());
        }
        return out;
    }
    // The worlds of the records in the backup database beside the local one, oldest first.
    std::vector<std::string> backed_up_worlds() {
        exec("ATTACH DATABASE '" + state->backup_database_path->string() + "' AS vantarel_backups");
        auto worlds =
            rows("SELECT source_room_id FROM vantarel_backups.vantarel_world_backups ORDER BY created_at, id");
        exec("DETACH DATABASE vantarel_backups");
        return worlds;
    }
    bool presence_offline() const {
        auto record = portable::read_own_presence(layout);
        return record && record->status == records::workspace::PortablePresenceStatus::Offline;
    }
};

TEST_F(StartedWindowClose, AWorldEditMadeBeforeClosingIsPublishedToTheWorkspaceFolderByTheClose) {
    storage::testing::LogWatch log;
    ok("add_plan_light", R"({"roomId":")" + world + R"(","gridX":1,"gridZ":1})");
    const std::string light_id = one("SELECT id FROM plan_lights WHERE grid_x = 1 AND grid_z = 1");
    ASSERT_EQ(light_id.size(), 36u);
    const auto changes_before = documents("changes");
    for (const std::string& text : changes_before) EXPECT_EQ(text.find(light_id), std::string::npos);
    const auto checkpoints_before = documents("checkpoints").size();

    EXPECT_EQ(answer("close_application_window", "{}"), "null");

    bool published = false;
    for (const std::string& text : documents("changes"))
        published = published || text.find(light_id) != std::string::npos;
    EXPECT_TRUE(published) << "no change file of this device names the new light";
    EXPECT_EQ(documents("checkpoints").size(), checkpoints_before + 1);
    EXPECT_TRUE(presence_offline());
    EXPECT_EQ(host.destroyed(), 1);
    EXPECT_EQ(log.count(kSync), 0u);
}

// A workspace folder whose change folder cannot take files: the synchronisation fails, is logged once,
// no checkpoint follows, and the close goes on to the window.
TEST_F(StartedWindowClose, AFailingSynchronisationIsLoggedOnceAndTheCloseGoesOn) {
    storage::testing::LogWatch log;
    ok("add_plan_light", R"({"roomId":")" + world + R"(","gridX":2,"gridZ":2})");
    const auto checkpoints_before = documents("checkpoints").size();
    fs::remove_all(device_folder("changes"));
    std::ofstream(device_folder("changes")) << "not a folder";

    EXPECT_EQ(answer("close_application_window", "{}"), "null");

    EXPECT_EQ(log.count(kSync), 1u);
    EXPECT_EQ(documents("checkpoints").size(), checkpoints_before);
    EXPECT_EQ(host.destroyed(), 1);
}

// The last backup of a session is the close's: the shown world is backed up when it changed since its
// newest backup, and a close after no change stores nothing.
TEST_F(StartedWindowClose, TheCloseBacksUpTheShownWorldWhenItChangedSinceItsLastBackup) {
    storage::testing::LogWatch log;
    ASSERT_TRUE(state->backup_database_path);
    ok("add_plan_light", R"({"roomId":")" + world + R"(","gridX":3,"gridZ":3})");

    EXPECT_EQ(answer("close_application_window", "{}"), "null");
    EXPECT_EQ(backed_up_worlds(), std::vector<std::string>{world});

    EXPECT_EQ(answer("close_application_window", "{}"), "null");
    EXPECT_EQ(backed_up_worlds(), std::vector<std::string>{world});

    ok("add_plan_light", R"({"roomId":")" + world + R"(","gridX":4,"gridZ":4})");
    EXPECT_EQ(answer("close_application_window", "{}"), "null");
    EXPECT_EQ(backed_up_worlds(), (std::vector<std::string>{world, world}));
    EXPECT_EQ(log.count(kBackup), 0u);
    EXPECT_EQ(host.destroyed(), 3);
}

}  // namespace
}  // namespace vantarel::app
