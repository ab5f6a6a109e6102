#pragma once
// The long-lived shared objects that commands receive when they are called, and the two guards through
// which most commands reach the local storage state.
//
// The set-up step registers each object once; the registry never replaces a registered object. The
// services that belong to other modules appear here only as the interfaces the dispatcher and its guards
// need; their owners derive from them.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "dispatch/access_gates.hpp"
#include "dispatch/call_activity.hpp"
#include "dispatch/host.hpp"
#include "error/result.hpp"
#include "storage/state/local_state.hpp"

// The services are held by pointer and named here only: a command body includes the header of each
// service it calls, so that the others' headers stay out of every command.
namespace vantarel {
namespace diagnostics {
class DiagnosticsService;
}
namespace internet {
enum class InternetSessionSlot;
class HttpsClient;
class RemoteWorldService;
}  // namespace internet
namespace native {
class LocalMediaService;
class NativeAppPortalRegistry;
class TerminalRegistry;
}  // namespace native
namespace platform {
class Dialogs;
class KnownFolders;
class Opener;
}  // namespace platform
namespace use_cases {
struct FolderViews;
}  // namespace use_cases
namespace records {
struct DevicePresenceListDto;
struct DevicePresenceSettingsDto;
struct DevicePresenceUpdateInput;
struct PortableSessionListDto;
struct PortableSyncResultDto;
struct WorkspaceSelectionDto;
}  // namespace records
namespace storage {
class DatabasePool;
class Connection;
class WriteGate;
}  // namespace storage
}  // namespace vantarel

namespace vantarel::dispatch {

class BlockingPool;
class ExternalDropBroker;
class WorkspaceSelectionState;

// The local storage state, created by the storage start-up. Copies share every lock and pool.
using LocalState = storage::LocalState;

// What the preference commands need of the local state: the pool and the write gate, shared.
struct PreferenceState {
    std::shared_ptr<storage::DatabasePool> database;
    std::shared_ptr<storage::WriteGate> write_gate;
};

// The internet-world service as the gate and the guards see it.
using internet::InternetSessionSlot;
using internet::RemoteWorldService;

// True while an internet world loads or is shown; a broken session lock counts as shown.
bool internet_world_active(const RemoteWorldService& remote);

// The local media registry as commands see it (built by the native module).
using native::LocalMediaService;

// The terminal registry as commands see it (built by the native module).
using native::TerminalRegistry;

// The program-window portal registry as commands see it (built by the native module).
using native::NativeAppPortalRegistry;

// What the running application offers command bodies beside the state objects: its dialogs, the
// desktop opener, its known folders, and starting itself afresh.
struct ApplicationServices {
    std::shared_ptr<platform::Dialogs> dialogs;
    std::shared_ptr<platform::Opener> opener;
    std::shared_ptr<platform::KnownFolders> folders;
    // Replaces the process with a new run; returns only when the new run could not be started.
    std::function<IoError()> restart;
};

// The portable workspace's operations on the workspace folder that the workspace-folder and presence
// commands call; built by the portable-workspace module.
class PortableWorkspaceService {
public:
    virtual ~PortableWorkspaceService() = default;
    // Inspects a chosen folder, records it as a pending selection and describes it.
    virtual Result<records::WorkspaceSelectionDto> collect_workspace_candidates(WorkspaceSelectionState& selections,
                                                                                const std::filesystem::path& folder,
                                                                                bool create_new) = 0;
    // Takes the pending selection and makes its folder the active workspace in the registry of known
    // workspaces below `data_dir`.
    virtual Result<void> activate_workspace(WorkspaceSelectionState& selections, const std::filesystem::path& data_dir,
                                            std::string_view selection_id, bool confirm_non_empty) = 0;

    virtual Result<records::DevicePresenceSettingsDto> load_device_presence_settings(
        const storage::WorkspaceLayout& workspace) = 0;
    // `app_session_id` names this run of the program in the presence records written.
    virtual Result<records::DevicePresenceSettingsDto> save_device_presence_settings(
        const storage::WorkspaceLayout& workspace, std::string_view device_name, bool share_presence,
        std::string_view app_session_id) = 0;
    virtual Result<void> write_device_presence(const storage::WorkspaceLayout& workspace,
                                               std::string_view app_session_id,
                                               const records::DevicePresenceUpdateInput& input) = 0;
    virtual Result<records::DevicePresenceListDto> collect_device_presence(
        const storage::WorkspaceLayout& workspace) = 0;
    virtual Result<records::PortableSessionListDto> collect_portable_sessions(const storage::WorkspaceLayout& workspace,
                                                                              std::string_view world_id) = 0;
};

// The workspace work of closing the main window, from the modules that own it; the start-up wiring
// fills it in. Its steps share one deadline: past it the step still running is logged and left to
// finish on its own, and the window closes without it.
struct WindowClosingServices {
    // One synchronisation pass; the caller holds the managed-root lock, then the portable sync lock.
    std::function<Result<records::PortableSyncResultDto>(const storage::LocalState&)> synchronize_workspace;
    // A forced checkpoint, under the same two locks.
    std::function<Result<void>(const storage::LocalState&)> checkpoint_portable_workspace;
    // Copies the active world into the backup database attached as "vantarel_backups".
    std::function<Result<void>(storage::Connection&)> world_backup_snapshot;
    std::chrono::milliseconds deadline{15'000};
};

// The managed-root mirror as commands see it; the start-up wiring fills it in with the synchronisation's
// own refresh, so that a file a command wrote itself (a saved document) reaches the mirror.
struct ManagedMirrorServices {
    std::function<Result<void>(const storage::LocalState&, std::vector<std::filesystem::path>)> apply_path_changes;
};

// The twelve state objects. A null member is not registered. Registration keeps the first value.
class StateRegistry {
public:
    template <class T>
    static bool register_once(std::shared_ptr<T>& slot, std::shared_ptr<T> value) {
        if (slot || !value) return false;
        slot = std::move(value);
        return true;
    }

    std::shared_ptr<diagnostics::DiagnosticsService> diagnostics;
    std::shared_ptr<LocalState> local_state;
    // The identifiers the folder views hand out, registered with the local state they belong to.
    std::shared_ptr<use_cases::FolderViews> folder_views;
    std::shared_ptr<PreferenceState> preferences;
    std::shared_ptr<WorldLoadGate> world_load;
    std::shared_ptr<LocalAccessGate> local_access;
    std::shared_ptr<LocalMediaService> media;
    std::shared_ptr<RemoteWorldService> remote_world;
    std::shared_ptr<ExternalDropBroker> broker;
    std::shared_ptr<TerminalRegistry> terminals;
    std::shared_ptr<NativeAppPortalRegistry> native_app_portals;
    std::shared_ptr<WorkspaceSelectionState> selections;

    // Not state objects: the services the set-up step hands to the commands that declare them.
    std::shared_ptr<ApplicationServices> app;
    std::shared_ptr<PortableWorkspaceService> portable_workspace;
    // Where commands run file-system work that may walk a whole tree.
    std::shared_ptr<BlockingPool> blocking;
    // The one HTTPS client; none until the program makes it, so no test reaches the network unasked.
    std::shared_ptr<const internet::HttpsClient> https;
    std::shared_ptr<WindowClosingServices> closing;
    // None where nothing mirrors the managed root.
    std::shared_ptr<ManagedMirrorServices> managed_mirror;
    // Told of the end of every call; none where nothing watches for idle time.
    std::shared_ptr<CallActivity> activity;
};

inline constexpr std::string_view kLocalStateMissing = "Vantarel local state is unavailable.";
inline constexpr std::string_view kLocalAccessMissing = "Vantarel local access state is unavailable.";
inline constexpr std::string_view kPreferenceStateMissing = "Vantarel preference state is unavailable.";

// The local state and its folder views, with a shared hold on the gate that lasts as long as this value.
struct LocalAccess {
    std::shared_ptr<LocalState> state;
    LocalAccessHold hold;
    std::shared_ptr<use_cases::FolderViews> folder_views;
};

// The preference state, with a shared hold when the gate granted one.
struct PreferenceAccess {
    std::shared_ptr<PreferenceState> state;
    std::optional<LocalAccessHold> hold;
};

}  // namespace vantarel::dispatch
