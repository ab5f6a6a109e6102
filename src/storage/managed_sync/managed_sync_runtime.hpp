#pragma once
// What the full scan and the refresh of changed paths share between their calls: the walked entries
// still to record, the keys still to delete, and the generation they belong to. In memory only; lost
// when the process ends, after which the first full scan starts afresh.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>

#include "storage/managed_sync/managed_walk.hpp"
#include "storage/startup/local_state.hpp"

namespace vantarel::storage {

// A refresh that finds work queued keeps the paths it was given, up to this many; past it the next
// full scan covers them instead.
inline constexpr std::size_t kMaxKeptManagedPaths = 4096;

struct ManagedSyncRuntime {
    std::mutex mutex;  // taken after the write gate and the managed-root lock
    std::deque<ScannedEntry> pending_entries;
    std::deque<ManagedEntryKey> pending_removals;
    std::int64_t generation = 0;        // under which the queued entries are recorded
    std::int64_t scan_started_at = 0;   // when the walk that filled the queues began
    std::uint64_t skipped_entries = 0;  // saturating
    bool baseline_complete = false;
    bool rescan_requested = false;
    // Only a full walk's queue may close a generation: a refresh walk covers only its paths.
    bool filled_by_full_walk = false;
    // Paths handed to refreshes while work was queued, walked once the queues are empty.
    std::set<std::filesystem::path> kept_paths;
    bool kept_paths_overflowed = false;  // more than kMaxKeptManagedPaths: a full scan must follow
    // The root folder as it was resolved at start-up (or at the first walk where start-up did not).
    std::optional<ManagedRootIdentity> root_identity;
};

}  // namespace vantarel::storage
