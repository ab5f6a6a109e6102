#include "managed_fs/managed_reverts.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <type_traits>
#include <vector>

#include "managed_fs/managed_disk_steps.hpp"
#include "managed_fs/managed_entries.hpp"
#include "managed_fs/managed_entry_properties.hpp"
#include "managed_fs/managed_fingerprints.hpp"
#include "managed_fs/managed_handles.hpp"
#include "managed_fs/managed_moves.hpp"
#include "managed_fs/managed_paths.hpp"
#include "managed_fs/managed_staging.hpp"
#include "managed_fs/managed_trees.hpp"
#include "platform/file_calls.hpp"
#include "util/sha.hpp"

namespace vantarel::managed_fs {
namespace fs = std::filesystem;

namespace {

using managed_steps::EntryIdentity;

// A created file found unchanged: the place that holds it and the inode that was read, so that the
// removal takes that very file and nothing swapped in after the check.
struct UnchangedFile {
    fs::path path;
    ManagedChild place;
    EntryIdentity identity;
};

// Reads at most `limit` + 1 bytes, so that a file that grew while it was read is seen as too large.
Result<std::string> read_bounded(int fd, std::size_t limit) {
    std::string content;
    char buffer[65'536];
    while (content.size() <= limit) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, limit + 1 - content.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno_failure();
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    return content;
}

Result<UnchangedFile> find_unchanged_file(const fs::path& managed_root, const fs::path& path,
                                          const ManagedDigest& digest) {
    const ManagedRootHandle root = VANTAREL_TRY(open_managed_root(managed_root));
    ManagedEntry entry = VANTAREL_TRY(open_managed_entry(root, path, false));
    struct stat info {};
    if (::fstat(entry.handle.get(), &info) != 0) return errno_failure();
    // Not read at all: a folder, or more than a new simple file may hold.
    if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > kMaxNewManagedFileBytes)
        return fail(ErrorKind::ManagedRollbackUnsafe);
    ManagedChild place = VANTAREL_TRY(open_managed_parent(root, entry));
    platform::FileHandle file(
        platform::open_entry_at(place.folder_handle.get(), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid()) return errno == ELOOP ? fail(ErrorKind::ManagedLinkBlocked) : errno_failure();
    const EntryIdentity identity{info.st_dev, info.st_ino};
    if (VANTAREL_TRY(managed_steps::identity_of(file.get())) != identity) return fail(ErrorKind::ManagedRollbackUnsafe);
    const std::string content = VANTAREL_TRY(read_bounded(file.get(), kMaxNewManagedFileBytes));
    if (content.size() > kMaxNewManagedFileBytes || util::sha256(content) != digest)
        return fail(ErrorKind::ManagedRollbackUnsafe);
    return UnchangedFile{std::move(entry.path), std::move(place), identity};
}

// Whether `staged` in the staging folder is still the entry that was checked, and a folder still empty.
bool still_as_checked(int staging, const std::string& staged, const EntryIdentity& identity, bool is_folder) {
    struct stat info {};
    if (::fstatat(staging, staged.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (EntryIdentity{info.st_dev, info.st_ino} != identity || S_ISDIR(info.st_mode) != is_folder) return false;
    if (!is_folder) return true;
    platform::FileHandle folder(::openat(staging, staged.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) return false;
    auto names = list_sorted_names(folder.get());
    return names && names->empty();
}

// Removes the checked entry at `place` by moving it into staging first and removing it there, so that a
// failure half-way leaves it whole where it was. What arrives in staging must still be the entry that
// was checked; anything swapped in meanwhile goes back and is ManagedRollbackUnsafe.
Result<void> remove_checked_entry(const fs::path& managed_root, const ManagedChild& place,
                                  const EntryIdentity& identity, bool is_folder) {
    // Flushing needs a readable descriptor; the gate's handle is a path handle.
    platform::FileHandle folder(
        platform::open_entry_at(place.folder_handle.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid()) return errno_failure();
    StagingFolder staging = VANTAREL_TRY(StagingFolder::create(managed_root));
    const std::string staged = VANTAREL_TRY(staging.take_back(folder.get(), place.name));
    if (!still_as_checked(staging.fd(), staged, identity, is_folder)) {
        if (platform::rename_entry_at(staging.fd(), staged.c_str(), folder.get(), place.name.c_str(),
                                      RENAME_NOREPLACE) != 0)
            return fail(ErrorKind::UndoRestoreFailed);
        (void)platform::flush_folder_handle(folder.get(), place.name.c_str());
        return fail(ErrorKind::ManagedRollbackUnsafe);
    }
    if (!staging.discard()) return fail(ErrorKind::UndoRestoreFailed);
    return {};
}

// Removes a created folder while it is still an empty managed folder other than the root.
Result<void> revert_created_folder(const fs::path& managed_root, const fs::path& path) {
    const fs::path folder = VANTAREL_TRY(resolve_empty_managed_directory(managed_root, path));
    const ManagedRootHandle root = VANTAREL_TRY(open_managed_root(managed_root));
    const ManagedEntry entry = VANTAREL_TRY(open_managed_entry(root, folder, false));
    const EntryIdentity identity = VANTAREL_TRY(managed_steps::identity_of(entry.handle.get()));
    const ManagedChild place = VANTAREL_TRY(open_managed_parent(root, entry));
    return remove_checked_entry(managed_root, place, identity, true);
}

template <class... Ts>
struct Visitor : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Visitor(Ts...) -> Visitor<Ts...>;

// A trashed entry back at its place while it is still the entry the command moved there; one that
// cannot come back stays where it is and is listed.
void restore_unchanged_trashed_entry(const fs::path& managed_root, const TrashedChange& c, KeptInTrash& kept) {
    auto restored = [&]() -> Result<void> {
        VANTAREL_TRY(verify_managed_tree_fingerprint(managed_root, c.trashed_path, c.fingerprint));
        return restore_trashed_entry(managed_root, TrashedEntry{c.source_path, c.trashed_path});
    }();
    if (!restored) kept.push_back(c.source_path);
}

Result<void> revert_into(const fs::path& managed_root, const ManagedDiskChange& change, KeptInTrash& kept) {
    return std::visit(
        Visitor{
            [&](const CreatedFolderChange& c) { return revert_created_folder(managed_root, c.path); },
            [&](const CreatedFileChange& c) { return revert_created_file(managed_root, c.path, c.digest); },
            [&](const RenameChange& c) { return apply_managed_rename(managed_root, c.current_path, c.previous_path); },
            [&](const CopiedTreeChange& c) { return revert_created_tree(managed_root, c.path, c.fingerprint); },
            [&](const TrashedChange& c) -> Result<void> {
                restore_unchanged_trashed_entry(managed_root, c, kept);
                return {};
            },
            [&](const BatchChange& c) -> Result<void> {
                // Whatever can be seen to block a step leaves the whole batch untouched.
                VANTAREL_TRY(check_managed_operation_revertible(managed_root, change));
                for (auto step = c.changes.rbegin(); step != c.changes.rend(); ++step)
                    VANTAREL_TRY(revert_into(managed_root, *step, kept));
                return {};
            },
        },
        change.change);
}

}  // namespace

Result<fs::path> verify_managed_file_fingerprint(const fs::path& managed_root, const fs::path& path,
                                                 const ManagedDigest& digest) {
    return VANTAREL_TRY(find_unchanged_file(managed_root, path, digest)).path;
}

Result<void> revert_created_file(const fs::path& managed_root, const fs::path& path, const ManagedDigest& digest) {
    const UnchangedFile file = VANTAREL_TRY(find_unchanged_file(managed_root, path, digest));
    return remove_checked_entry(managed_root, file.place, file.identity, false);
}

Result<void> revert_created_tree(const fs::path& managed_root, const fs::path& path, const ManagedDigest& fingerprint) {
    const fs::path canonical = VANTAREL_TRY(verify_managed_tree_fingerprint(managed_root, path, fingerprint));
    return remove_managed_tree_staged(managed_root, canonical);
}

Result<KeptInTrash> revert_managed_operation(const fs::path& managed_root, const ManagedDiskChange& change) {
    KeptInTrash kept;
    VANTAREL_TRY(revert_into(managed_root, change, kept));
    return kept;
}

Result<void> check_managed_operation_revertible(const fs::path& managed_root, const ManagedDiskChange& change) {
    return std::visit(Visitor{
                          [&](const CreatedFolderChange& c) -> Result<void> {
                              VANTAREL_TRY(resolve_empty_managed_directory(managed_root, c.path));
                              return {};
                          },
                          [&](const CreatedFileChange& c) -> Result<void> {
                              VANTAREL_TRY(verify_managed_file_fingerprint(managed_root, c.path, c.digest));
                              return {};
                          },
                          [&](const RenameChange& c) -> Result<void> {
                              VANTAREL_TRY(plan_managed_rename(managed_root, c.current_path, c.previous_path));
                              return {};
                          },
                          [&](const CopiedTreeChange& c) -> Result<void> {
                              VANTAREL_TRY(verify_managed_tree_fingerprint(managed_root, c.path, c.fingerprint));
                              return {};
                          },
                          // What cannot come back out of the trash stays there; it blocks nothing.
                          [&](const TrashedChange&) -> Result<void> { return {}; },
                          [&](const BatchChange& c) -> Result<void> {
                              for (const ManagedDiskChange& step : c.changes)
                                  VANTAREL_TRY(check_managed_operation_revertible(managed_root, step));
                              return {};
                          },
                      },
                      change.change);
}

Result<TrashedForUndo> record_trashed_entries(const fs::path& managed_root, std::vector<TrashedEntry> entries) {
    TrashedForUndo trashed{std::move(entries), {BatchChange{}}};
    auto& batch = std::get<BatchChange>(trashed.change.change);
    for (const TrashedEntry& entry : trashed.entries) {
        auto fingerprint = managed_tree_digest(entry.trashed_path);
        if (!fingerprint) {
            VANTAREL_TRY(restore_trashed_entries(managed_root, trashed.entries));
            return Unexpected(std::move(fingerprint).error());
        }
        batch.changes.push_back({TrashedChange{entry.source_path, entry.trashed_path, *fingerprint}});
    }
    return trashed;
}

}  // namespace vantarel::managed_fs
