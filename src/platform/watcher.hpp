#pragma once
// Recursive watching of a folder tree. Changes arrive in batches on the watcher's own thread; a batch
// that says a rescan is needed means changes may have been missed and the caller should look at the
// whole tree again.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "error/io_error.hpp"
#include "util/expected.hpp"

namespace vantarel::platform {

// Any and Other are for changes the watcher cannot name more precisely.
enum class WatchEventKind { Any, Access, Creation, Modification, Removal, Other };

struct WatchEvent {
    WatchEventKind kind;
    std::filesystem::path path;  // relative to the watched root; empty for the root itself
    bool operator==(const WatchEvent&) const = default;
};

struct WatchBatch {
    std::vector<WatchEvent> events;  // in the order the system reported them
    bool rescan_needed = false;      // events were lost, or the root itself moved or vanished
    std::optional<IoError> error;    // a failure while watching (e.g. a new folder could not be watched)
};

// Called on the watcher's thread, one batch at a time. It must not throw and must not stop or destroy
// the watcher that calls it.
using WatchCallback = std::function<void(WatchBatch batch)>;

class DirectoryWatcher {
public:
    virtual ~DirectoryWatcher() = default;
    // Ends watching; no callback runs after it returns. Idempotent.
    virtual void stop() = 0;
};

// Watches `root` and every folder below it, including folders created later. Symbolic links are never
// followed: a link to a folder is reported as an entry of its own, and nothing behind it is watched.
// Failing to start (no such folder, the system's watch limit) is returned; nothing then runs.
Expected<std::unique_ptr<DirectoryWatcher>, IoError> start_directory_watcher(const std::filesystem::path& root,
                                                                             WatchCallback callback);

}  // namespace vantarel::platform
