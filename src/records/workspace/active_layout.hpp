#pragma once
// The opened workspace as the running program keeps it: where the workspace keeps its files, where its
// local database lives and which device this is. Opening the workspace at start-up builds it once
// (portable/workspace_registry.hpp); the storage start-up and every portable-workspace operation read it.

#include <filesystem>
#include <string>

namespace vantarel::records::workspace {

struct ActiveWorkspaceLayout {
    std::filesystem::path managed_root;   // the workspace folder, resolved to its final path
    std::filesystem::path metadata_root;  // its reserved ".vantarel" folder
    std::filesystem::path database_path;  // {local data}/workspaces/{workspaceId}/vantarel.sqlite3
    std::string workspace_id;
    std::string device_id;  // this device's identifier after its claim, a UUID in canonical text
    // As this device's registry of workspaces records them; shown with the synchronisation status.
    std::string display_name;
    std::string provider = "Custom folder";
    std::filesystem::path local_data_dir;  // as the set-up step located it
    // True when this opening copied the earlier single-database layout's database into database_path.
    bool migrated_legacy_database = false;
};

}  // namespace vantarel::records::workspace
