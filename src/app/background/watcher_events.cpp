/*
 * Turns what the platform watcher reports into work for the two synchronisation tasks. The
 * watcher's handler splits a batch into notifications and sorts their paths: those that other
 * devices write in the metadata folder raise a workspace request, those the managed-root scans
 * must see go into the path queue. Where paths are too many, missing or not accepted by the queue,
 * a full scan stands in for them. The senders and the rescan request are shared through the
 * context, which the handler keeps alive.
 */
#include "app/background/watcher_events.hpp"

#include <array>
#include <string_view>

#include "diagnostics/service.hpp"
#include "managed_fs/managed_paths.hpp"

namespace vantarel::app::background {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kManagedWatcherContext = "managed_sync.watcher";
constexpr std::string_view kWatcherErrorMessage =
    "The managed-root filesystem watcher reported an error; a full scan was requested.";
constexpr std::string_view kPerWorldContentFolder = "local-worlds";

// The components of `path` below `base`, or nothing when `path` is not `base` or below it. Paths are
// compared component by component, byte for byte; an empty trailing component (a final slash) is
// ignored.
std::optional<std::vector<fs::path>> components_below(const fs::path& path, const fs::path& base) {
    // With base /r, the path /r/a/b gives {a, b} and /r itself gives an empty list, which callers
    // tell apart from nothing. /r2/a gives nothing, though its text begins with /r.
    auto p = path.begin();
    for (auto b = base.begin(); b != base.end(); ++b) {
        if (b->empty()) continue;
        if (p == path.end() || *p != *b) return std::nullopt;
        ++p;
    }
    std::vector<fs::path> rest;
    for (; p != path.end(); ++p) {
        if (!p->empty()) rest.push_back(*p);
    }
    return rest;
}

// Other is also the kind notifications_of gives to lost events, so this test is what turns them
// into a full scan.
bool is_full_scan_kind(platform::WatchEventKind kind) {
    return kind == platform::WatchEventKind::Any || kind == platform::WatchEventKind::Other;
}

// A message the task could not take: one full scan covers it.
void offer_or_request_rescan(const WatcherEventContext& context, ManagedPathBatch batch) {
    // A refused batch is dropped, so the signal must follow or its changes would wait for the next
    // periodic scan.
    if (context.managed_paths.offer(std::move(batch)) != PathBatchQueue::Offer::Accepted) context.rescan->signal();
}

}  // namespace

bool is_portable_metadata_path(const fs::path& path, const fs::path& metadata_root) {
    auto below = components_below(path, metadata_root);
    if (!below) return false;
    if (below->empty()) return true;
    const std::string& first = below->front().native();
    // The size test keeps out a path below a folder that happens to bear this name.
    if (first == "workspace.json" && below->size() == 1) return true;
    return first == "assets" || first == "checkpoints" || first == "changes";
}

std::vector<fs::path> filter_watcher_paths(const std::vector<fs::path>& paths, const fs::path& metadata_root) {
    const fs::path managed_root = metadata_root.parent_path();
    // A bare relative name has an empty parent, and a file system root is its own parent. Neither
    // gives a managed root to measure against, so then every path outside the metadata folder is
    // kept.
    const bool has_parent = !managed_root.empty() && managed_root != metadata_root;
    std::vector<fs::path> kept;
    for (const auto& path : paths) {
        if (components_below(path, metadata_root)) continue;
        if (!has_parent) {
            kept.push_back(path);
            continue;
        }
        auto below = components_below(path, managed_root);
        // The managed root itself has no top-level name to test, and a path outside it is not ours
        // to rule out; both are kept.
        if (!below || below->empty()) {
            kept.push_back(path);
            continue;
        }
        const std::string& first = below->front().native();
        if (first == kPerWorldContentFolder || !managed_fs::is_reserved_managed_name(first)) kept.push_back(path);
    }
    return kept;
}

void handle_watcher_event(const WatcherEventContext& context, const WatcherNotification& notification) {
    if (const auto* failure = std::get_if<WatcherFailure>(&notification)) {
        // A failure may have hidden changes in the metadata folder as well as in the rest of the
        // root, so both tasks are asked to look.
        context.workspace_changes.request();
        if (context.diagnostics) {
            const std::string details = "watcher_error=" + failure->text;
            diagnostics::record_error_entry(*context.diagnostics, diagnostics::kCoreOrigin, kManagedWatcherContext,
                                            kWatcherErrorMessage, details, std::nullopt);
        }
        offer_or_request_rescan(context, ManagedPathBatch{{}, true});
        return;
    }

    const auto& event = std::get<WatcherEvent>(notification);
    // 4096 paths still travel as a list; 4097 become a full scan.
    const bool rescan = event.paths.size() > kMaxPathsPerScan || is_full_scan_kind(event.kind);
    bool portable = rescan;
    if (!event.paths.empty()) {
        // Once there are paths, they alone decide on the workspace request, even for a full-scan
        // kind. A notification without paths keeps the value of rescan, since the change could be
        // anywhere.
        portable = false;
        for (const auto& path : event.paths) {
            if (is_portable_metadata_path(path, context.metadata_root)) {
                portable = true;
                break;
            }
        }
    }
    std::vector<fs::path> kept = filter_watcher_paths(event.paths, context.metadata_root);

    std::optional<ManagedPathBatch> message;
    if (rescan) {
        // An Any event whose sole path lies in the metadata folder's changes folder leaves kept
        // empty: it requests a workspace pass but no managed-root scan.
        if (event.paths.empty() || !kept.empty()) message = ManagedPathBatch{{}, true};
    } else if (!kept.empty()) {
        message = ManagedPathBatch{std::move(kept), false};
    }

    if (portable) context.workspace_changes.request();
    if (message) offer_or_request_rescan(context, std::move(*message));
}

std::vector<WatcherNotification> notifications_of(const platform::WatchBatch& batch, const fs::path& root) {
    std::vector<WatcherNotification> out;
    WatcherEvent* current = nullptr;
    for (const auto& change : batch.events) {
        // Kinds A, A, B, A give three notifications, not two, so the order of changes survives.
        // Growing the vector may move its elements, which is why current is taken anew after each
        // insertion here.
        if (current == nullptr || current->kind != change.kind) {
            out.emplace_back(WatcherEvent{change.kind, {}});
            current = &std::get<WatcherEvent>(out.back());
        }
        // An empty relative path means the root itself; joining it would leave a trailing
        // separator on the root.
        current->paths.push_back(change.path.empty() ? root : root / change.path);
    }
    if (batch.rescan_needed) out.emplace_back(WatcherEvent{platform::WatchEventKind::Other, {}});
    if (batch.error) out.emplace_back(WatcherFailure{batch.error->display()});
    return out;
}

std::unique_ptr<platform::DirectoryWatcher> start_managed_root_watcher(const fs::path& managed_root,
                                                                       std::shared_ptr<WatcherEventContext> context) {
    // The root is captured by value because the handler outlives this call and its reference
    // parameter.
    auto started = platform::start_directory_watcher(managed_root, [context, managed_root](platform::WatchBatch batch) {
        for (const auto& notification : notifications_of(batch, managed_root)) {
            handle_watcher_event(*context, notification);
        }
    });
    if (!started) {
        diagnostics::record_error_message(
            "managed_sync.watcher_start",
            "The managed-root filesystem watcher could not be started; periodic scans remain active.",
            "watcher_error=" + started.error().display());
        return nullptr;
    }
    diagnostics::record_info_event("managed_sync.watcher_ready", "The managed-root filesystem watcher is active.");
    return std::move(*started);
}

}  // namespace vantarel::app::background
