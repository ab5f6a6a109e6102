/*
 * Switches to another workspace in two steps: the first inspects a chosen folder without writing
 * to it, the second makes it active from the candidate that the first returned. Between them the
 * caller can ask the user about a folder that is not empty. The second step relies on the
 * candidate's manifest and flags as they were at inspection.
 */
#include "portable/workspace_selection.hpp"

#include <dirent.h>

#include <cstring>
#include <system_error>

#include "portable/device_identity.hpp"
#include "portable/workspace_registry.hpp"
#include "rules/canonical_text.hpp"

namespace vantarel::portable {
namespace {

namespace fs = std::filesystem;

// True when the folder lists anything besides "." and "..".
Result<bool> folder_has_entries(const fs::path& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return fail(ErrorKind::WorkspaceUnavailable);
    bool any = false;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        any = true;
        break;
    }
    ::closedir(listing);
    return any;
}

}  // namespace

Result<WorkspaceCandidate> inspect_workspace_candidate(const fs::path& chosen, bool create_new) {
    // Has to look at the path as chosen. canonical below resolves links, so a check made after it
    // could no longer see that the folder was one.
    VANTAREL_TRY(check_workspace_folder(chosen));
    std::error_code ec;
    WorkspaceCandidate candidate;
    candidate.folder = fs::canonical(chosen, ec);
    if (ec) return fail(ErrorKind::WorkspaceUnavailable);
    candidate.create_new = create_new;
    auto manifest = read_workspace_manifest(candidate.folder);
    if (manifest) {
        candidate.manifest = std::move(manifest).value();
    } else if (!manifest.error().is_missing_file()) {
        return Unexpected(std::move(manifest).error());
    }
    // A missing manifest is an error only when opening, and a present one only when creating. A
    // damaged manifest has already been returned as an error above, in both cases.
    if (!create_new && !candidate.manifest) return fail(ErrorKind::InvalidWorkspaceMetadata);
    if (create_new && candidate.manifest) return fail(ErrorKind::WorkspaceIdentityMismatch);
    candidate.non_empty = VANTAREL_TRY(folder_has_entries(candidate.folder));
    return candidate;
}

Result<ActiveWorkspaceLayout> activate_workspace_candidate(const fs::path& local_data_dir,
                                                           const WorkspaceCandidate& candidate,
                                                           bool confirm_non_empty) {
    // Refuses before the first write, so neither the folder nor the data directory has changed
    // when the user is asked.
    if (candidate.create_new && candidate.non_empty && !confirm_non_empty)
        return fail(ErrorKind::WorkspaceInitializationConfirmationRequired);
    VANTAREL_TRY(probe_workspace_root(candidate.folder, candidate.manifest.has_value()));
    LocalDeviceIdentity identity = VANTAREL_TRY(load_or_create_local_device(local_data_dir));
    records::workspace::WorkspaceManifest manifest;
    if (candidate.manifest) {
        manifest = *candidate.manifest;
        VANTAREL_TRY(check_workspace_manifest(manifest));
    } else {
        // If a manifest has appeared since the inspection, this call fails and leaves it in place.
        manifest = VANTAREL_TRY(create_workspace_manifest(candidate.folder, identity.device_id));
    }
    VANTAREL_TRY(claim_workspace_device(local_data_dir, candidate.folder, manifest, identity));
    VANTAREL_TRY(register_active_workspace(local_data_dir, candidate.folder, manifest));
    return build_active_workspace_layout(local_data_dir, candidate.folder, manifest, identity, false);
}

}  // namespace vantarel::portable
