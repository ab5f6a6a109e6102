#pragma once
// What the managed-root watcher's notifications become: changed paths for the managed-root
// synchronisation task, full-scan requests, and workspace synchronisation requests when files that
// other devices write change in the reserved metadata folder. Runs on the watcher's thread and never
// waits.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/background/channels.hpp"
#include "platform/watcher.hpp"

namespace vantarel::diagnostics {
class DiagnosticsService;
}

namespace vantarel::app::background {

// More paths than this in one notification, or gathered for one scan, turn into a full scan.
inline constexpr std::size_t kMaxPathsPerScan = 4096;

// One notification of the watcher: changed absolute paths of one kind.
struct WatcherEvent {
    platform::WatchEventKind kind = platform::WatchEventKind::Any;
    std::vector<std::filesystem::path> paths;
};

// A failure the watcher reported while watching.
struct WatcherFailure {
    std::string text;
};

using WatcherNotification = std::variant<WatcherEvent, WatcherFailure>;

struct WatcherEventContext {
    std::filesystem::path metadata_root;  // the reserved metadata folder, directly in the managed root
    WorkspaceChangeSender workspace_changes;
    PathBatchSender managed_paths;
    std::shared_ptr<RescanRequest> rescan;
    std::shared_ptr<diagnostics::DiagnosticsService> diagnostics;  // may be null: nothing is logged
};

void handle_watcher_event(const WatcherEventContext& context, const WatcherNotification& notification);

// The paths, in the notification's order, that the managed-root scans must look at: nothing in the
// metadata folder, nothing below a reserved top-level name except the per-world content folder.
std::vector<std::filesystem::path> filter_watcher_paths(const std::vector<std::filesystem::path>& paths,
                                                        const std::filesystem::path& metadata_root);

// True when a path is, or lies in, what other devices write in the metadata folder: the folder itself,
// its workspace.json, or anything below its assets, checkpoints or changes folders.
bool is_portable_metadata_path(const std::filesystem::path& path, const std::filesystem::path& metadata_root);

// The notifications of one batch of the platform watcher, whose paths are relative to `root`:
// consecutive changes of one kind become one notification; lost events become a notification of kind
// Other without paths; a watch failure comes last.
std::vector<WatcherNotification> notifications_of(const platform::WatchBatch& batch, const std::filesystem::path& root);

// Starts the recursive watcher on the managed root, feeding `context`. A watcher that cannot be started
// is logged ("managed_sync.watcher_start") and leaves the periodic scans; success is logged as
// "managed_sync.watcher_ready".
std::unique_ptr<platform::DirectoryWatcher> start_managed_root_watcher(const std::filesystem::path& managed_root,
                                                                       std::shared_ptr<WatcherEventContext> context);

}  // namespace vantarel::app::background
