#pragma once
// Moving the program to another workspace folder at run time: what a chosen folder is (an existing
// workspace, or a folder to become one) and making it the active workspace in the registry. The new
// workspace is opened by the next start.

#include <filesystem>
#include <optional>

#include "error/result.hpp"
#include "portable/active_layout.hpp"
#include "records/workspace/manifest.hpp"

namespace vantarel::portable {

struct WorkspaceCandidate {
    std::filesystem::path folder;                                   // canonical
    std::optional<records::workspace::WorkspaceManifest> manifest;  // the folder is a workspace already
    bool create_new = false;
    bool non_empty = false;  // the listing showed at least one entry, hidden ones included
};

// Inspects a chosen folder: usable (WorkspaceUnavailable), a workspace when one is to be opened
// (InvalidWorkspaceMetadata) and not one when one is to be made (WorkspaceIdentityMismatch).
Result<WorkspaceCandidate> inspect_workspace_candidate(const std::filesystem::path& chosen, bool create_new);

// Prepares and claims the candidate's folder and registers it as the active workspace. A new workspace
// in a non-empty folder needs `confirm_non_empty`. Files written before a failure (a new manifest, a
// claim, a renewed device.json) stay; the registry changes last.
Result<ActiveWorkspaceLayout> activate_workspace_candidate(const std::filesystem::path& local_data_dir,
                                                           const WorkspaceCandidate& candidate, bool confirm_non_empty);

}  // namespace vantarel::portable
