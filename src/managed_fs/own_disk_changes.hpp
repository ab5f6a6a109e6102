#pragma once
// What the program's own commands changed below the managed root lately, so that the mirror can tell
// their echo from a change made outside the program.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "managed_fs/managed_disk_change.hpp"

namespace vantarel::managed_fs {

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

// Every path a disk change touched: each created entry, both ends of a rename.
std::vector<std::filesystem::path> managed_change_paths(const ManagedDiskChange& change);

}  // namespace vantarel::managed_fs
