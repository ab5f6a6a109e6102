#pragma once
// What the full scan and the refresh of changed paths share between their calls: the walked entries
// still to record, the keys still to delete, the generation they belong to, and what the program's own
// commands changed on disk lately. In memory only; lost when the process ends, after which the first
// full scan starts afresh.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "storage/database/managed_disk_change.hpp"
#include "storage/managed_sync/managed_walk.hpp"
#include "storage/state/local_state.hpp"
#include "util/owned_mutex.hpp"

namespace vantarel::storage {

// A refresh that finds work queued keeps the paths it was given, up to this many; past it the next
// full scan covers them instead.
inline constexpr std::size_t kMaxKeptManagedPaths = 4096;

// What the program's own commands changed below the managed root lately: each path with the
// fingerprint it had right after the change. The watcher and the scans see those changes a moment
// later; a mirror change found at such a path while it still has that fingerprint is the program's own
// echo and keeps the one-step undo, while a change anywhere else removes it.
//
// A fingerprint is what lstat tells of the entry (no link followed): its kind, device and inode and,
// for anything but a folder, its size and its modification and status-change times; or that nothing is
// there. A folder's own times change with every entry made inside it, and those entries reach the
// mirror as paths of their own, so a folder is known by its inode alone. A path below a recorded one
// (the inside of a copied, extracted or moved tree) is the program's own while the recorded entry
// still has its fingerprint and the path itself has not changed since (its status-change time is not
// later than the record); below a recorded absence, only an absence is.
//
// Bounded: kMaxOwnDiskChanges paths, the oldest given up first, none kept past kOwnDiskChangeLifetime.
// The watcher's refresh looks at a path within a second or so of its change and the periodic full scan
// within its 900 s interval, which itself may take a while on a large root: twice that interval covers
// both. A path given up only means that its echo, should it still come, removes the undo as any change
// from outside does.
inline constexpr std::size_t kMaxOwnDiskChanges = 4096;
inline constexpr std::chrono::seconds kOwnDiskChangeLifetime{1800};

class OwnDiskChanges {
public:
    // Records each path as it stands now. Call right after the disk step (before a command that holds
    // the write gate lets it go), so that no refresh looks at the path in between.
    void note(const std::vector<std::filesystem::path>& paths);
    // Whether every one of `paths` (as the mirror reports them) is a change recorded here.
    bool explains(const std::vector<std::filesystem::path>& paths);

private:
    struct Fingerprint {
        bool present = false;
        std::uint32_t kind = 0;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modified_ns = 0;
        std::int64_t changed_ns = 0;
        friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
    };
    // What one look at an entry found: its fingerprint and, for every kind, its status-change time.
    struct Look {
        Fingerprint fingerprint;
        std::int64_t changed_ns = 0;
    };
    struct Recorded {
        Fingerprint fingerprint;
        std::int64_t noted_at_ns = 0;  // the wall clock, for the status-change times below the path
        std::chrono::steady_clock::time_point expires;
    };
    // None when the entry cannot be looked at: such a path is never taken for the program's own.
    static std::optional<Look> look_at(const std::filesystem::path& path);
    void forget_expired(std::chrono::steady_clock::time_point now);
    bool explains_one(const std::filesystem::path& path) const;

    std::mutex mutex_;  // taken last, after every other lock
    std::map<std::filesystem::path, Recorded> recorded_;
};

struct ManagedSyncRuntime {
    util::OwnedMutex mutex;  // taken after the write gate and the managed-root lock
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
    // What the program's own commands changed lately, so that their echo keeps the undo. Locked on its
    // own, so that a command may add to it without the locks above.
    OwnDiskChanges own_changes;
};

// Every path a disk change touched: each created entry, both ends of a rename.
std::vector<std::filesystem::path> managed_change_paths(const ManagedDiskChange& change);

// The record of the state's managed-root synchronisation: the paths, or those of the disk change.
void note_own_disk_changes(const LocalState& state, const std::vector<std::filesystem::path>& paths);
void note_own_disk_changes(const LocalState& state, const ManagedDiskChange& change);

}  // namespace vantarel::storage
