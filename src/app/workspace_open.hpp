#pragma once
// Opening the workspace at start-up: this installation's device identity (`device.json`), the registry of
// known workspace folders (`workspace-registry.json`), the active workspace folder with its manifest
// (`.vantarel/workspace.json`) and this device's claim in it, and the workspace's own database folder in
// the local data directory. On a first start the workspace is the folder "Vantarel" in the Documents
// directory, and a database left by the earlier single-database layout is copied into the workspace's
// database folder (the earlier files stay as they are).

#include <filesystem>
#include <string>

#include "error/result.hpp"
#include "storage/startup/workspace_layout.hpp"

namespace vantarel::app {

inline constexpr const char* kDeviceFileName = "device.json";
inline constexpr const char* kRegistryFileName = "workspace-registry.json";
inline constexpr const char* kDatabaseFileName = "vantarel.sqlite3";
inline constexpr const char* kDefaultWorkspaceFolderName = "Vantarel";
inline constexpr std::size_t kMaxRegisteredWorkspaces = 128;

struct OpenedWorkspace {
    storage::WorkspaceLayout layout;
    // True when this start copied the earlier database into the workspace's database folder.
    bool database_relocated = false;
};

// Nothing existing is rewritten or removed when a step fails: an invalid registry or manifest stops the
// start and stays as it is.
Result<OpenedWorkspace> load_workspace_registry(const std::filesystem::path& local_data_dir,
                                                const std::filesystem::path& documents_dir);

}  // namespace vantarel::app
