#pragma once
// What the full scan and the refresh of changed paths share between their calls: the walked entries
// still to record, the keys still to delete, the generation they belong to, and what the program's own
// commands changed on disk lately. In memory only; lost when the process ends, after which the first
// full scan starts afresh.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "managed_fs/managed_walk_records.hpp"
#include "managed_fs/own_disk_changes.hpp"
#include "storage/state/local_state.hpp"
#include "util/owned_mutex.hpp"

namespace vantarel::storage {

// A refresh that finds work queued keeps the paths it was given, up to this many; past it the next
// full scan covers them instead.
inline constexpr std::size_t kMaxKeptManagedPaths = 4096;

struct ManagedSyncRuntime {
    util::OwnedMutex mutex;  // taken after the write gate and the managed-root lock
    std::deque<managed_fs::ScannedEntry> pending_entries;
    std::deque<managed_fs::ManagedEntryKey> pending_removals;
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
    std::optional<managed_fs::ManagedRootIdentity> root_identity;
    // What the program's own commands changed lately, so that their echo keeps the undo. Locked on its
    // own, so that a command may add to it without the locks above.
    managed_fs::OwnDiskChanges own_changes;
};

// The record of the state's managed-root synchronisation: the paths, or those of the disk change.
inline void note_own_disk_changes(const LocalState& state, const std::vector<std::filesystem::path>& paths) {
    if (state.managed_sync) state.managed_sync->own_changes.note(paths);
}
inline void note_own_disk_changes(const LocalState& state, const managed_fs::ManagedDiskChange& change) {
    note_own_disk_changes(state, managed_fs::managed_change_paths(change));
}

}  // namespace vantarel::storage
