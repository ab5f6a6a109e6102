#pragma once
// The active workspace layout: where the open workspace keeps its files and which device this is. The
// set-up step receives it from opening the workspace and hands it to the storage start-up unchanged.

#include <filesystem>
#include <string>

namespace vantarel::storage {

struct WorkspaceLayout {
    std::filesystem::path managed_root;   // the workspace folder the user chose
    std::filesystem::path metadata_root;  // its reserved ".vantarel" folder
    std::filesystem::path database_path;  // "vantarel.sqlite3" in the local data directory
    std::string workspace_id;
    std::string device_id;  // this device's identifier, a UUID in canonical text
    // As this device's registry of workspaces records them; shown with the synchronisation status.
    std::string display_name;
    std::string provider = "Custom folder";
};

// The reserved metadata folder's name below the managed root.
inline constexpr const char* kMetadataFolderName = ".vantarel";

}  // namespace vantarel::storage
