#pragma once
// The five background tasks that run for the whole life of the process, and how the start-up wiring
// starts them.
//
//   deferred start-up maintenance  waits for the first world state delivered to the interface, runs
//                                  the slow portable-workspace maintenance, then releases the
//                                  managed-root synchronisation (and a workspace one that waits)
//   world backup loop              every 300 s (first after 300 s), once a world was delivered
//   workspace synchronisation      from the start of the program (after the maintenance only while the
//                                  one-time identity repair is still to run): 750 ms after the last of
//                                  a burst of watcher requests, else every 60 s after the previous
//                                  pass; emits "vantarel:workspace-sync"
//   managed-root synchronisation   a full scan at once and every 900 s, otherwise the paths the
//                                  watcher reported, gathered for 200 ms; emits "vantarel:managed-sync"
//   idle memory release            after a 10 s window in which more than 4 calls ended, the first such
//                                  window with at most 4 hands the memory freed back to the system
//
// A failing pass is logged once under the task's context and the task goes on with its next trigger.
// Nothing waits for a task; the returned handles only let a test (or a shutdown) stop them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/background/channels.hpp"
#include "app/background/clock.hpp"
#include "app/background/services.hpp"
#include "app/background/task_support.hpp"
#include "app/background/watcher_events.hpp"
#include "dispatch/access_gates.hpp"
#include "dispatch/call_activity.hpp"
#include "dispatch/host.hpp"
#include "platform/watcher.hpp"
#include "records/commands/presence.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::app::background {

using namespace std::chrono_literals;

inline constexpr auto kRepairBatchPause = 10ms;
inline constexpr auto kWorldBackupPeriod = 300s;
inline constexpr auto kWorkspaceSyncDebounce = 750ms;
inline constexpr auto kWorkspaceSyncPeriod = 60s;
inline constexpr auto kManagedFullScanPeriod = 900s;
inline constexpr auto kManagedBatchGathering = 200ms;
inline constexpr auto kManagedContinuationPause = 20ms;
inline constexpr auto kMemoryReleaseWindow = 10s;
inline constexpr std::uint64_t kIdleCallsAtMost = 4;  // a window's calls that still leave the program idle

inline constexpr std::string_view kWorkspaceSyncEvent = "vantarel:workspace-sync";
inline constexpr std::string_view kManagedSyncEvent = "vantarel:managed-sync";

// The workspace status last delivered to the interface; empty until the first emission.
struct LastWorkspaceStatus {
    std::mutex mutex;
    std::optional<records::WorkspaceSyncStatusDto> status;
    // The failure the interface was last told of (its log text and message); none once a pass succeeded.
    std::optional<std::string> failure;
    // The passes the interface could not be told of.
    UndeliveredEvents undelivered{"portable_workspace.emit",
                                  "The workspace synchronization update could not be delivered to the interface."};
};

struct DeferredMaintenanceInputs {
    storage::LocalState state;
    std::shared_ptr<dispatch::WorldLoadGate> world_load;
    std::shared_ptr<dispatch::LocalAccessGate> local_access;
    bool database_existed = false;    // the database file existed before this start
    bool database_relocated = false;  // opening the workspace has just moved the database into it
    PortableWorkspaceServices services;
};

struct WorldBackupInputs {
    storage::LocalState state;
    std::shared_ptr<dispatch::WorldLoadGate> world_load;  // only its last world is read
    std::shared_ptr<dispatch::LocalAccessGate> local_access;
    WorldBackupServices services;
};

struct WorkspaceSyncInputs {
    std::shared_ptr<dispatch::Host> host;
    storage::LocalState state;
    std::shared_ptr<dispatch::WorldLoadGate> world_load;  // only its maintenance signal is used
    WorkspaceChangeReceiver changes;
    std::shared_ptr<dispatch::LocalAccessGate> local_access;
    std::shared_ptr<LastWorkspaceStatus> last_status;
    PortableWorkspaceServices services;
};

struct ManagedSyncInputs {
    std::shared_ptr<dispatch::Host> host;
    std::unique_ptr<platform::DirectoryWatcher> watcher;  // kept alive by the task; null without one
    std::shared_ptr<dispatch::WorldLoadGate> world_load;
    PathBatchReceiver paths;
    std::shared_ptr<RescanRequest> rescan;
    std::shared_ptr<dispatch::LocalAccessGate> local_access;
    storage::LocalState state;
    ManagedRootSyncServices services;
};

struct IdleMemoryReleaseInputs {
    std::shared_ptr<dispatch::CallActivity> activity;  // the task listens to it from its start
    storage::LocalState state;
    std::function<void(const storage::LocalState&)> release_memory;
};

std::shared_ptr<TaskControl> start_deferred_startup_maintenance(const std::shared_ptr<Clock>& clock,
                                                                DeferredMaintenanceInputs inputs);
std::shared_ptr<TaskControl> start_world_backup_loop(const std::shared_ptr<Clock>& clock, WorldBackupInputs inputs);
std::shared_ptr<TaskControl> start_workspace_sync_loop(const std::shared_ptr<Clock>& clock, WorkspaceSyncInputs inputs);
std::shared_ptr<TaskControl> start_managed_sync_loop(const std::shared_ptr<Clock>& clock, ManagedSyncInputs inputs);
std::shared_ptr<TaskControl> start_idle_memory_release(const std::shared_ptr<Clock>& clock,
                                                       IdleMemoryReleaseInputs inputs);

// ---- The start-up wiring ---------------------------------------------------------------------------

// The channels between the watcher and the two synchronisation tasks, and the watcher itself (null
// when it could not be started; that is logged and the periodic scans remain).
struct BackgroundWiring {
    WorkspaceChangeReceiver workspace_changes;
    PathBatchReceiver managed_paths;
    std::shared_ptr<RescanRequest> rescan;
    std::shared_ptr<LastWorkspaceStatus> last_workspace_status;
    std::unique_ptr<platform::DirectoryWatcher> watcher;
};

// Creates the channels and starts the watcher on the state's managed root. The watcher's handler
// holds the only senders, so without a watcher both channels are closed once this returns.
BackgroundWiring wire_background_channels(const storage::LocalState& state,
                                          std::shared_ptr<diagnostics::DiagnosticsService> diagnostics);

struct BackgroundStart {
    std::shared_ptr<dispatch::Host> host;
    storage::LocalState state;  // each task gets a copy; copies share every lock and the pool
    std::shared_ptr<dispatch::WorldLoadGate> world_load;
    std::shared_ptr<dispatch::LocalAccessGate> local_access;
    bool database_existed = false;
    bool database_relocated = false;
    BackgroundServices services;
    std::shared_ptr<dispatch::CallActivity> activity;  // none: no idle memory release
};

struct BackgroundTasks {
    std::shared_ptr<TaskControl> maintenance;
    std::shared_ptr<TaskControl> world_backup;
    std::shared_ptr<TaskControl> workspace_sync;
    std::shared_ptr<TaskControl> managed_sync;
    std::shared_ptr<TaskControl> idle_memory_release;
};

// Starts the five tasks in this order: deferred maintenance, world backup, workspace synchronisation,
// managed-root synchronisation (which takes over the watcher), idle memory release (with an activity).
BackgroundTasks start_background_tasks(const std::shared_ptr<Clock>& clock, BackgroundWiring wiring,
                                       BackgroundStart start);

}  // namespace vantarel::app::background
