/*
 * Keeps lstat fingerprints of paths the program has changed and later tells whether reported paths
 * still match them. note and explains share one map under one mutex and drop expired records
 * before using it. Both get their fingerprints from look_at, so a record and a later look compare
 * field by field. Expiry runs on the steady clock, while status-change times are compared with the
 * wall clock. managed_change_paths flattens a disk change into a path list of the form that note
 * takes.
 */
#include "managed_fs/own_disk_changes.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <type_traits>
#include <variant>

namespace vantarel::managed_fs {

namespace {

namespace fs = std::filesystem;

std::int64_t nanoseconds(const timespec& at) { return std::int64_t{at.tv_sec} * 1'000'000'000 + at.tv_nsec; }

std::int64_t wall_clock_ns() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

// Batches are unfolded recursively, in order and without removing duplicates. A kind of change not
// named here must have a `path` member, or the last branch does not compile.
void collect_change_paths(const ManagedDiskChange& change, std::vector<fs::path>& out) {
    std::visit(
        [&](const auto& part) {
            using T = std::decay_t<decltype(part)>;
            if constexpr (std::is_same_v<T, RenameChange>) {
                out.push_back(part.current_path);
                out.push_back(part.previous_path);
            } else if constexpr (std::is_same_v<T, TrashedChange>) {
                out.push_back(part.source_path);
                out.push_back(part.trashed_path);
            } else if constexpr (std::is_same_v<T, BatchChange>) {
                for (const ManagedDiskChange& inner : part.changes) collect_change_paths(inner, out);
            } else {
                out.push_back(part.path);
            }
        },
        change.change);
}

}  // namespace

std::optional<OwnDiskChanges::Look> OwnDiskChanges::look_at(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        // ENOTDIR means that a parent is no longer a folder, so nothing is there either. Other
        // errors, such as EACCES, leave the state unknown, which is not the same as absent.
        if (errno == ENOENT || errno == ENOTDIR) return Look{};
        return std::nullopt;
    }
    Look look{.fingerprint = {.present = true,
                              .kind = static_cast<std::uint32_t>(info.st_mode & S_IFMT),
                              .device = static_cast<std::uint64_t>(info.st_dev),
                              .inode = static_cast<std::uint64_t>(info.st_ino)},
              .changed_ns = nanoseconds(info.st_ctim)};
    if (!S_ISDIR(info.st_mode)) {
        look.fingerprint.size = static_cast<std::int64_t>(info.st_size);
        look.fingerprint.modified_ns = nanoseconds(info.st_mtim);
        look.fingerprint.changed_ns = look.changed_ns;
    }
    return look;
}

void OwnDiskChanges::note(const std::vector<fs::path>& paths) {
    const auto now = std::chrono::steady_clock::now();
    // Read once, before any look: an entry inside a recorded folder that gets a later
    // status-change time while the loop runs is not covered.
    const std::int64_t noted_at = wall_clock_ns();
    std::lock_guard lock(mutex_);
    forget_expired(now);
    for (const fs::path& path : paths) {
        const auto look = look_at(path);
        if (!look) {
            // An older record goes too, so that it cannot vouch for a state nobody could see.
            recorded_.erase(path);
            continue;
        }
        recorded_.insert_or_assign(path, Recorded{look->fingerprint, noted_at, now + kOwnDiskChangeLifetime});
        // Each round adds at most one record, so removing one is enough. Records of one call
        // expire together; among them the first in path order goes.
        if (recorded_.size() > kMaxOwnDiskChanges)
            recorded_.erase(std::min_element(recorded_.begin(), recorded_.end(), [](const auto& a, const auto& b) {
                return a.second.expires < b.second.expires;
            }));
    }
}

bool OwnDiskChanges::explains(const std::vector<fs::path>& paths) {
    std::lock_guard lock(mutex_);
    forget_expired(std::chrono::steady_clock::now());
    // One path without a matching record makes the whole answer false; an empty list gives true.
    return std::all_of(paths.begin(), paths.end(), [this](const fs::path& path) { return explains_one(path); });
}

void OwnDiskChanges::forget_expired(std::chrono::steady_clock::time_point now) {
    std::erase_if(recorded_, [now](const auto& entry) { return entry.second.expires <= now; });
}

// The nearest recorded path at or above `path` decides.
bool OwnDiskChanges::explains_one(const fs::path& path) const {
    // With "/r/a" recorded, "/r/a/b/c" is looked up first, then "/r/a/b", then "/r/a". The first
    // hit settles it, even if a record further up would say otherwise.
    for (fs::path at = path;; at = at.parent_path()) {
        if (const auto found = recorded_.find(at); found != recorded_.end()) {
            const Recorded& recorded = found->second;
            const auto now = look_at(at);
            if (!now || now->fingerprint != recorded.fingerprint) return false;
            if (at == path) return true;
            const auto inside = look_at(path);
            if (!inside) return false;
            if (!recorded.fingerprint.present) return !inside->fingerprint.present;
            // With a record noted at 500, a status-change time of 500 still passes and 501 does
            // not.
            return inside->fingerprint.present && inside->changed_ns <= recorded.noted_at_ns;
        }
        // The parent of "/" is "/" again, so without this stop the loop would never end.
        if (!at.has_relative_path()) return false;
    }
}

std::vector<fs::path> managed_change_paths(const ManagedDiskChange& change) {
    std::vector<fs::path> paths;
    collect_change_paths(change, paths);
    return paths;
}

}  // namespace vantarel::managed_fs
