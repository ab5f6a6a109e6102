/*
 * Implements dispatch::PortableWorkspaceService with a class that declares no data members of its
 * own. The workspace layout or the pending selections come in with each call, so one object can
 * serve whichever workspace is active at that moment.
 */
#pragma once
// The portable workspace's operations as the workspace-folder and presence commands call them: the
// portable module's records turned into the interface's.

#include "dispatch/state_objects.hpp"

namespace vantarel::commands {

class PortableWorkspaceOperations final : public dispatch::PortableWorkspaceService {
public:
    Result<records::WorkspaceSelectionDto> collect_workspace_candidates(dispatch::WorkspaceSelectionState& selections,
                                                                        const std::filesystem::path& folder,
                                                                        bool create_new) override;
    // The selections must be the same object the candidate was collected into. An id works once,
    // even when the activation fails: to confirm a non-empty folder after a refusal, the folder
    // has to be chosen again.
    Result<void> activate_workspace(dispatch::WorkspaceSelectionState& selections,
                                    const std::filesystem::path& data_dir, std::string_view selection_id,
                                    bool confirm_non_empty) override;
    Result<records::DevicePresenceSettingsDto> load_device_presence_settings(
        const storage::WorkspaceLayout& workspace) override;
    // Name and sharing flag are saved together, so a caller changing one must send the current
    // value of the other.
    Result<records::DevicePresenceSettingsDto> save_device_presence_settings(const storage::WorkspaceLayout& workspace,
                                                                             std::string_view device_name,
                                                                             bool share_presence,
                                                                             std::string_view app_session_id) override;
    Result<void> write_device_presence(const storage::WorkspaceLayout& workspace, std::string_view app_session_id,
                                       const records::DevicePresenceUpdateInput& input) override;
    Result<records::DevicePresenceListDto> collect_device_presence(const storage::WorkspaceLayout& workspace) override;
    // The sessions come back sorted, with item counts in place of the snapshots themselves.
    Result<records::PortableSessionListDto> collect_portable_sessions(const storage::WorkspaceLayout& workspace,
                                                                      std::string_view world_id) override;
};

}  // namespace vantarel::commands
