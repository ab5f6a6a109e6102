/*
 * Gives each operation a private folder under .vantarel/staging and moves entries between it and
 * their destinations by renames that never replace. create() opens the path level by level and
 * keeps both the new folder and its parent open. From then on publish() moves a finished entry
 * out, take_back() moves one in, and discard() empties and removes the folder, or the destructor
 * does if discard() was never called. A move whose folder flush fails is renamed back, and
 * UndoRestoreFailed reports that this failed too. remove_leftover_staging_folders() finds
 * abandoned folders by the "op-" prefix that create() gives them.
 */
#include "managed_fs/managed_staging.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "managed_fs/folder_flags.hpp"
#include "managed_fs/managed_paths.hpp"
#include "managed_fs/managed_trees.hpp"
#include "platform/file_calls.hpp"
#include "util/hex.hpp"
#include "util/random.hpp"

namespace vantarel::managed_fs {
namespace fs = std::filesystem;

namespace {

// Inclusive: publish() asks for candidates 0 to 9999, so 10,000 names, before it gives up.
constexpr unsigned kLastCandidate = 9999;

// Opens (making it when missing) the folder `name` in `parent`, never through a link.
Result<platform::FileHandle> open_or_make_folder(int parent, const char* name) {
    // EEXIST is no failure here: the open below decides whether what holds the name is usable as a
    // folder.
    if (platform::make_folder_at(parent, name, 0700) != 0 && errno != EEXIST) return errno_failure();
    platform::FileHandle folder(platform::open_entry_at(parent, name, kFolderFlags));
    if (!folder.valid()) {
        if (errno == ELOOP || errno == ENOTDIR) return fail(ErrorKind::ManagedLinkBlocked);
        return errno_failure();
    }
    return folder;
}

Result<void> flush_folder(int fd, const std::string& name) {
    if (platform::flush_folder_handle(fd, name.c_str()) != 0) return errno_failure();
    return {};
}

}  // namespace

// Must run before any other call that can change errno. In a return statement the result is built
// before local handles are destroyed, so closing them cannot disturb it.
Unexpected<CoreError> errno_failure() { return Unexpected(CoreError::io(IoError::last_os_error())); }

Result<platform::FileHandle> open_folder(const fs::path& path) {
    platform::FileHandle folder(platform::open_entry(path.c_str(), kFolderFlags));
    if (!folder.valid()) {
        // ENOTDIR stays a plain I/O failure here, whereas open_or_make_folder answers it with
        // ManagedLinkBlocked.
        if (errno == ELOOP) return fail(ErrorKind::ManagedLinkBlocked);
        return errno_failure();
    }
    return folder;
}

Result<void> remove_leftover_staging_folders(const fs::path& managed_root) {
    platform::FileHandle folder = VANTAREL_TRY(open_folder(managed_root));
    for (const char* name : {".vantarel", "staging"}) {
        platform::FileHandle inner(platform::open_entry_at(folder.get(), name, kFolderFlags));
        // Either level may be missing, as in a root where nothing was ever staged.
        if (!inner.valid() && errno == ENOENT) return {};
        if (!inner.valid()) {
            if (errno == ELOOP || errno == ENOTDIR) return fail(ErrorKind::ManagedLinkBlocked);
            return errno_failure();
        }
        // The next name is looked up in the folder just opened, so after the loop `folder` is the
        // staging folder itself.
        folder = std::move(inner);
    }
    auto names = list_sorted_names(folder.get());
    if (!names) return Unexpected(CoreError::io(IoError::from_errno(names.error())));
    for (const std::string& name : *names)
        if (name.starts_with("op-")) VANTAREL_TRY(remove_tree_at(folder.get(), name));
    return {};
}

Result<StagingFolder> StagingFolder::create(const fs::path& managed_root) {
    platform::FileHandle root = VANTAREL_TRY(open_folder(managed_root));
    platform::FileHandle own = VANTAREL_TRY(open_or_make_folder(root.get(), ".vantarel"));
    platform::FileHandle staging = VANTAREL_TRY(open_or_make_folder(own.get(), "staging"));
    // Only a name collision leads to another attempt; other failures return at once. Eight random
    // bytes give names of "op-" and 16 hex digits.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::array<std::uint8_t, 8> random{};
        if (!util::random_bytes(random)) return Unexpected(CoreError::io(IoError::from_errno(EIO)));
        std::string name = "op-" + util::hex_lower(random);
        if (platform::make_folder_at(staging.get(), name.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return errno_failure();
        }
        platform::FileHandle folder(platform::open_entry_at(staging.get(), name.c_str(), kFolderFlags));
        if (!folder.valid()) {
            // Saved first, because the unlinkat below may overwrite errno.
            const int error = errno;
            ::unlinkat(staging.get(), name.c_str(), AT_REMOVEDIR);
            return Unexpected(CoreError::io(IoError::from_errno(error)));
        }
        fs::path path = managed_root / ".vantarel" / "staging" / name;
        return StagingFolder(std::move(staging), std::move(folder), std::move(name), std::move(path));
    }
    return Unexpected(CoreError::io(IoError::from_errno(EEXIST)));
}

StagingFolder::~StagingFolder() {
    if (folder_.valid() && !discarded_) (void)discard();
}

Result<std::string> StagingFolder::publish(const std::string& staged, int folder_fd, const CandidateName& candidate) {
    // Content has to reach the disk before the rename; otherwise a crash could leave the final
    // name on an incomplete item.
    if (platform::flush_file_system(folder_.get(), staged.c_str()) != 0) return errno_failure();
    for (unsigned n = 0; n <= kLastCandidate; ++n) {
        std::string name = VANTAREL_TRY(candidate(n));
        // RENAME_NOREPLACE tests and takes the name in one step, so nothing can slip in between.
        // With candidates 0 and 1 taken, two rounds end in EEXIST and the entry lands under
        // candidate 2.
        if (platform::rename_entry_at(folder_.get(), staged.c_str(), folder_fd, name.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST) continue;
            return errno_failure();
        }
        // The new name must survive a crash; the staged one must not come back.
        auto flushed = flush_folder(folder_fd, name);
        if (flushed) flushed = flush_folder(folder_.get(), staged);
        if (!flushed) {
            // Not durable yet: take it back so the caller's clean-up finds it where it left it.
            if (platform::rename_entry_at(folder_fd, name.c_str(), folder_.get(), staged.c_str(), RENAME_NOREPLACE) !=
                0)
                return fail(ErrorKind::UndoRestoreFailed);
            return Unexpected(std::move(flushed).error());
        }
        return name;
    }
    return fail(ErrorKind::ManagedDestinationExists);
}

Result<std::filesystem::path> StagingFolder::publish_checked(const std::string& staged, int folder_fd,
                                                             const std::filesystem::path& managed_root,
                                                             const std::filesystem::path& folder_path,
                                                             const CandidateName& candidate) {
    // `folder_fd` and `folder_path` must mean the same folder: the rename uses the first, the path
    // check the second.
    const std::string placed = VANTAREL_TRY(publish(staged, folder_fd, candidate));
    auto canonical = resolve_managed_path(managed_root, folder_path / placed, false);
    if (!canonical) {
        // The entry returns under a new "removed-" name, not as `staged`; discard() still finds it
        // because it lists the folder.
        if (!take_back(folder_fd, placed)) return fail(ErrorKind::UndoRestoreFailed);
        return Unexpected(std::move(canonical).error());
    }
    return canonical;
}

Result<std::string> StagingFolder::take_back(int folder_fd, const std::string& name) {
    // The counter grows even when the rename fails, so names run removed-1, removed-2 and are not
    // reused within one object.
    std::string staged = "removed-" + std::to_string(++taken_);
    if (platform::rename_entry_at(folder_fd, name.c_str(), folder_.get(), staged.c_str(), RENAME_NOREPLACE) != 0)
        return errno_failure();
    auto flushed = flush_folder(folder_fd, name);
    if (!flushed) {
        // Does not overwrite an entry that took the old name meanwhile; that case ends in
        // UndoRestoreFailed.
        if (platform::rename_entry_at(folder_.get(), staged.c_str(), folder_fd, name.c_str(), RENAME_NOREPLACE) != 0)
            return fail(ErrorKind::UndoRestoreFailed);
        return Unexpected(std::move(flushed).error());
    }
    return staged;
}

Result<void> StagingFolder::discard() {
    // Set before any work, so the destructor does not repeat a clean-up that failed. An explicit
    // second call still retries while folder_ is open, and succeeds at once after it was closed.
    discarded_ = true;
    if (!folder_.valid()) return {};
    auto names = list_sorted_names(folder_.get());
    if (!names) return fail(ErrorKind::UndoRestoreFailed);
    for (const std::string& name : *names)
        if (!remove_tree_at(folder_.get(), name)) return fail(ErrorKind::UndoRestoreFailed);
    folder_ = platform::FileHandle();
    // AT_REMOVEDIR takes only an empty folder, so an entry added after the listing makes this fail
    // instead of being lost.
    if (platform::remove_entry_at(parent_.get(), name_.c_str(), AT_REMOVEDIR) != 0)
        return fail(ErrorKind::UndoRestoreFailed);
    return {};
}

}  // namespace vantarel::managed_fs
