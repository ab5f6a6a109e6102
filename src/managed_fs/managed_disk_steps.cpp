/*
 * Carries out small file system changes relative to open folder handles and turns errno into
 * results. A caller notes an entry's device and inode through an open descriptor, and a later
 * removal compares them with what the name then holds. Removals and moves end by flushing the
 * folders they changed. A move that cannot be flushed is renamed back before its failure is
 * answered.
 */
#include "managed_fs/managed_disk_steps.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "managed_fs/os_failure.hpp"
#include "platform/file_calls.hpp"

namespace vantarel::managed_fs::managed_steps {
namespace {

namespace fs = std::filesystem;

// Renames back and flushes; the flushes after a successful restore are best effort, the entry being
// where it was before in either case.
bool put_back(const ManagedChild& from, const ManagedChild& to) {
    // RENAME_NOREPLACE makes the way back fail when something new has taken the old name, so that
    // entry is not overwritten.
    if (platform::rename_entry_at(to.folder_handle.get(), to.name.c_str(), from.folder_handle.get(), from.name.c_str(),
                                  RENAME_NOREPLACE) != 0)
        return false;
    (void)flush_folder(from.folder_handle, from.folder);
    (void)flush_folder(to.folder_handle, to.folder);
    return true;
}

}  // namespace

Result<EntryIdentity> identity_of(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return os_failure(errno);
    return EntryIdentity{info.st_dev, info.st_ino};
}

Result<void> flush_folder(const platform::FileHandle& folder, const fs::path& folder_path) {
    // An O_PATH handle cannot be flushed; the folder is opened for reading through it.
    platform::FileHandle readable(::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!readable.valid()) return os_failure(errno);
    if (platform::flush_folder_handle(readable.get(), folder_path.filename().c_str()) != 0) return os_failure(errno);
    return {};
}

Result<void> remove_if_same(const ManagedChild& child, const EntryIdentity& made, bool is_folder) {
    struct stat info {};
    if (::fstatat(child.folder_handle.get(), child.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return os_failure(errno);
    if (EntryIdentity{info.st_dev, info.st_ino} != made) return fail(ErrorKind::ManagedRollbackUnsafe);
    if (platform::remove_entry_at(child.folder_handle.get(), child.name.c_str(), is_folder ? AT_REMOVEDIR : 0) != 0) {
        // Removing a folder that has gained entries may be reported with either number; both mean
        // its contents must stay.
        if (errno == ENOTEMPTY || errno == EEXIST) return fail(ErrorKind::ManagedRollbackUnsafe);
        return os_failure(errno);
    }
    return flush_folder(child.folder_handle, child.folder);
}

Result<std::vector<std::string>> list_names(int folder) {
    const int listing = platform::open_entry_at(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return os_failure(errno);
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        // Kept because close may change errno.
        const int error = errno;
        ::close(listing);
        return os_failure(error);
    }
    std::vector<std::string> names;
    for (;;) {
        // readdir answers null both at the end and on an error; only an errno cleared beforehand
        // tells the two apart.
        errno = 0;
        const dirent* item = ::readdir(dir);
        if (item == nullptr) break;
        const std::string_view name = item->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) return os_failure(error);
    return names;
}

Result<void> move_entry(const ManagedChild& from, const ManagedChild& to) {
    // Both identities are read before the rename, so a failure here leaves nothing moved.
    const EntryIdentity from_folder = VANTAREL_TRY(identity_of(from.folder_handle.get()));
    const EntryIdentity to_folder = VANTAREL_TRY(identity_of(to.folder_handle.get()));
    if (platform::rename_entry_at(from.folder_handle.get(), from.name.c_str(), to.folder_handle.get(), to.name.c_str(),
                                  RENAME_NOREPLACE) != 0)
        return os_failure(errno);
    // The new name is flushed before the loss of the old one.
    auto flushed = flush_folder(to.folder_handle, to.folder);
    // A rename within one folder needs a single flush. Comparing identities instead of paths
    // recognises the same folder behind two handles.
    if (flushed && from_folder != to_folder) flushed = flush_folder(from.folder_handle, from.folder);
    if (flushed) return {};
    if (!put_back(from, to)) return fail(ErrorKind::UndoRestoreFailed);
    // Still holds the failure of the flush, since the entry is back under its old name.
    return flushed;
}

CoreError move_back(const ManagedChild& from, const ManagedChild& to, CoreError refusal) {
    if (!put_back(from, to)) return CoreError(ErrorKind::UndoRestoreFailed);
    return refusal;
}

}  // namespace vantarel::managed_fs::managed_steps
