#pragma once
// Which folder is the active workspace and where its local database lives: the registry of known
// workspace folders (`workspace-registry.json` in the local data directory), the manifest that makes a
// folder a workspace (`.vantarel/workspace.json`), the writability probe, the one-time copy of the
// earlier single-database layout's database, the opened layout, and the one-time migration marker.
//
// Nothing existing is rewritten or removed when a step fails: an invalid registry or manifest stops the
// opening and stays as it is; the earlier database and its companions are only read.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "portable/active_layout.hpp"
#include "portable/device_identity.hpp"
#include "records/workspace/manifest.hpp"

namespace vantarel::portable {

inline constexpr std::string_view kRegistryFileName = "workspace-registry.json";
inline constexpr std::string_view kDatabaseFileName = "vantarel.sqlite3";
inline constexpr std::string_view kDefaultWorkspaceFolderName = "Vantarel";
inline constexpr std::string_view kCustomFolderProvider = "Custom folder";
inline constexpr std::size_t kMaxRegisteredWorkspaces = 128;
inline constexpr std::uint32_t kV157DatabaseSchemaVersion = 46;

// Start-up: the registry's active workspace, or on a first start the default folder "Vantarel" in
// `documents_dir`, made a workspace, registered, and given the earlier database.
Result<ActiveWorkspaceLayout> load_workspace_registry(const std::filesystem::path& local_data_dir,
                                                      const std::filesystem::path& documents_dir);

// The folder itself: readable metadata, no link or unavailable placeholder, a directory whose listing
// starts. WorkspaceUnavailable otherwise (link and placeholder failures as they are).
Result<void> check_workspace_folder(const std::filesystem::path& root);
// check_workspace_folder, then a created, flushed and removed probe file; with `require_manifest` a
// manifest file in the metadata folder (InvalidWorkspaceMetadata).
Result<void> probe_workspace_root(const std::filesystem::path& root, bool require_manifest);

std::filesystem::path workspace_manifest_path(const std::filesystem::path& root);
// The content rules of a manifest read from a folder; InvalidWorkspaceMetadata.
Result<void> check_workspace_manifest(const records::workspace::WorkspaceManifest& manifest);
// A missing manifest (or metadata folder) is Io of the not-found kind.
Result<records::workspace::WorkspaceManifest> read_workspace_manifest(const std::filesystem::path& root);
Result<records::workspace::WorkspaceManifest> create_workspace_manifest(const std::filesystem::path& root,
                                                                        std::string_view device_id);

Result<void> validate_workspace_registry(const records::workspace::WorkspaceRegistry& registry);
const records::workspace::RegisteredWorkspace* find_registered_workspace(
    const std::vector<records::workspace::RegisteredWorkspace>& entries, std::string_view workspace_id);
// Records `root` (as given) as the active workspace, replacing an entry of the same workspace id.
Result<void> register_active_workspace(const std::filesystem::path& local_data_dir, const std::filesystem::path& root,
                                       const records::workspace::WorkspaceManifest& manifest);

Result<ActiveWorkspaceLayout> build_active_workspace_layout(const std::filesystem::path& local_data_dir,
                                                            const std::filesystem::path& root,
                                                            const records::workspace::WorkspaceManifest& manifest,
                                                            const LocalDeviceIdentity& identity, bool migrated);

// The folder's last name, at most 80 characters, control characters replaced; "Vantarel workspace" when
// nothing printable is left.
std::string workspace_display_name(const std::filesystem::path& path);
// The provider name shown for a folder.
std::string workspace_provider(const std::filesystem::path& path);

// True when the workspace carries a valid marker; none on disk is false.
Result<bool> read_v157_migration_marker(const ActiveWorkspaceLayout& layout);
Result<void> write_v157_migration_marker(const ActiveWorkspaceLayout& layout);

}  // namespace vantarel::portable
