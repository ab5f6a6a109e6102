// How the start-up wiring connects the watcher to the tasks and starts the five of them.

#include "app/background/tasks.hpp"
#include "diagnostics/service.hpp"

namespace vantarel::app::background {

// Builds the channels between the watcher and the synchronisation tasks, then hands their
// receiving ends to the tasks. Wiring comes first and its result is moved into
// start_background_tasks, so one wiring serves one start. The watcher ends up with the
// managed-root task although its handler feeds the workspace task too: both depend on that task
// keeping it alive.
BackgroundWiring wire_background_channels(const storage::LocalState& state,
                                          std::shared_ptr<diagnostics::DiagnosticsService> diagnostics) {
    auto [workspace_sender, workspace_receiver] = WorkspaceChangeSignal::create();
    auto queue = std::make_shared<PathBatchQueue>();
    BackgroundWiring wiring{std::move(workspace_receiver), PathBatchReceiver(queue), std::make_shared<RescanRequest>(),
                            std::make_shared<LastWorkspaceStatus>(), nullptr};

    // The state's own managed root wins over the layout's, while the metadata folder is taken from
    // the layout whenever there is one.
    std::optional<std::filesystem::path> managed_root = state.managed_root;
    std::filesystem::path metadata_root;
    if (state.workspace_layout) {
        if (!managed_root) managed_root = state.workspace_layout->managed_root;
        metadata_root = state.workspace_layout->metadata_root;
    }
    // The receivers are still returned and usable. The local sender ends with this return, and the
    // workspace loop takes the closed channel as a cue to go on by its timer.
    if (!managed_root) {
        diagnostics::record_error_message(
            "managed_sync.watcher_start",
            "The managed-root filesystem watcher could not be started; periodic scans remain active.",
            "watcher_error=no workspace folder is active");
        return wiring;
    }
    // This must not stay empty: every path counts as lying below an empty base, so the filter
    // would drop all managed-root changes.
    if (metadata_root.empty()) metadata_root = *managed_root / storage::kMetadataFolderName;

    // The handler holds the senders; they live exactly as long as the watcher.
    auto context = std::make_shared<WatcherEventContext>(WatcherEventContext{
        metadata_root, workspace_sender, PathBatchSender(queue), wiring.rescan, std::move(diagnostics)});
    wiring.watcher = start_managed_root_watcher(*managed_root, std::move(context));
    return wiring;
}

BackgroundTasks start_background_tasks(const std::shared_ptr<Clock>& clock, BackgroundWiring wiring,
                                       BackgroundStart start) {
    BackgroundTasks tasks;
    // State, gates and services are copied, not moved, because the tasks started further down need
    // them again.
    tasks.maintenance = start_deferred_startup_maintenance(
        clock, DeferredMaintenanceInputs{start.state, start.world_load, start.local_access, start.database_existed,
                                         start.database_relocated, start.services.portable});
    tasks.world_backup = start_world_backup_loop(
        clock, WorldBackupInputs{start.state, start.world_load, start.local_access, start.services.backup});
    tasks.workspace_sync = start_workspace_sync_loop(
        clock,
        WorkspaceSyncInputs{start.host, start.state, start.world_load, std::move(wiring.workspace_changes),
                            start.local_access, std::move(wiring.last_workspace_status), start.services.portable});
    // The rescan request moved here is the one the watcher's handler signals; both hold the same
    // object.
    tasks.managed_sync =
        start_managed_sync_loop(clock, ManagedSyncInputs{start.host, std::move(wiring.watcher), start.world_load,
                                                         std::move(wiring.managed_paths), std::move(wiring.rescan),
                                                         start.local_access, start.state, start.services.managed});
    // Without an activity or a release function the handle stays null, so whoever stops the tasks
    // must check it first.
    if (start.activity && start.services.release_memory)
        tasks.idle_memory_release = start_idle_memory_release(
            clock, IdleMemoryReleaseInputs{std::move(start.activity), start.state, start.services.release_memory});
    return tasks;
}

}  // namespace vantarel::app::background
