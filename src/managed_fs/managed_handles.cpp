#include "managed_fs/managed_handles.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "managed_fs/managed_paths.hpp"
#include "managed_fs/os_failure.hpp"
#include "platform/file_calls.hpp"
#include "util/path_components.hpp"

namespace vantarel::managed_fs {
namespace {

namespace fs = std::filesystem;

// A link, mount point or special file met by the gate: the same refusal as a link.
bool plain_kind(const struct stat& info) { return S_ISDIR(info.st_mode) || S_ISREG(info.st_mode); }

// Opens `relative` (plain names only) beneath the root and tells the gate's refusal from a failure.
Result<platform::FileHandle> open_below(const ManagedRootHandle& root, const std::vector<std::string>& names,
                                        std::size_t count) {
    if (count == 0) {
        platform::FileHandle again(::fcntl(root.handle.get(), F_DUPFD_CLOEXEC, 0));
        if (!again.valid()) return os_failure(errno);
        return again;
    }
    std::string relative;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) relative.push_back('/');
        relative += names[i];
    }
    platform::FileHandle handle(
        platform::open_beneath(root.handle.get(), relative.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!handle.valid()) {
        // ELOOP: a link on the way; EXDEV: a mount point crossed (".." never gets this far).
        if (errno == ELOOP || errno == EXDEV) return fail(ErrorKind::ManagedLinkBlocked);
        return os_failure(errno);
    }
    return handle;
}

Result<ManagedChild> child_in(const ManagedRootHandle& root, ManagedEntry folder, std::string_view name) {
    if (!folder.is_directory) return fail(ErrorKind::InvalidEntry);
    VANTAREL_TRY(join_managed_child(root.path, folder.path, name));
    return ManagedChild{std::move(folder.path), std::move(folder.handle), std::string(name)};
}

}  // namespace

Result<fs::path> canonical_path_of(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    if (n < 0) return os_failure(errno);
    if (static_cast<std::size_t>(n) >= target.size()) return os_failure(ENAMETOOLONG);
    target.resize(static_cast<std::size_t>(n));
    return fs::path(std::move(target));
}

Result<ManagedRootHandle> open_managed_root(const fs::path& managed_root) {
    platform::FileHandle handle(::open(managed_root.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    // The workspace folder itself is gone (deleted, or its drive went away): the workspace is unavailable.
    if (!handle.valid() && (errno == ENOENT || errno == ENOTDIR)) return fail(ErrorKind::WorkspaceUnavailable);
    if (!handle.valid()) return os_failure(errno);
    struct stat info {};
    if (::fstat(handle.get(), &info) != 0) return os_failure(errno);
    if (!plain_kind(info)) return fail(ErrorKind::ManagedLinkBlocked);
    if (!S_ISDIR(info.st_mode)) return os_failure(ENOTDIR);
    // A root renamed (even only in letter case) since it was resolved no longer matches what is held.
    if (!util::same_path(VANTAREL_TRY(canonical_path_of(handle.get())), managed_root))
        return fail(ErrorKind::ManagedRootMismatch);
    return ManagedRootHandle{managed_root, std::move(handle)};
}

Result<ManagedEntry> open_managed_entry(const ManagedRootHandle& root, const fs::path& path, bool allow_root) {
    const auto names = util::components_below(path, root.path);
    if (!names) return fail(ErrorKind::ManagedRootMismatch);
    if (!names->empty() && is_reserved_managed_name(names->front())) return fail(ErrorKind::ManagedRootMismatch);
    // The walk reads every plain name before the first "." or ".."; that component is then refused.
    std::size_t plain = 0;
    while (plain < names->size() && (*names)[plain] != "." && (*names)[plain] != "..") ++plain;
    if (plain < names->size()) {
        VANTAREL_TRY(open_below(root, *names, plain));
        return fail(ErrorKind::ManagedRootMismatch);
    }

    platform::FileHandle handle = VANTAREL_TRY(open_below(root, *names, names->size()));
    struct stat info {};
    if (::fstat(handle.get(), &info) != 0) return os_failure(errno);
    if (!plain_kind(info)) return fail(ErrorKind::ManagedLinkBlocked);
    fs::path canonical = VANTAREL_TRY(canonical_path_of(handle.get()));
    const auto below = util::components_below(canonical, root.path);
    if (!below) return fail(ErrorKind::ManagedRootMismatch);
    if (below->empty() && !allow_root) return fail(ErrorKind::ManagedRootMismatch);
    if (!below->empty() && is_reserved_managed_name(below->front())) return fail(ErrorKind::ManagedRootMismatch);
    return ManagedEntry{std::move(canonical), std::move(handle), S_ISDIR(info.st_mode)};
}

Result<ManagedEntry> open_managed_directory(const ManagedRootHandle& root, const fs::path& path) {
    ManagedEntry entry = VANTAREL_TRY(open_managed_entry(root, path, true));
    if (!entry.is_directory) return fail(ErrorKind::InvalidEntry);
    return entry;
}

Result<ManagedChild> open_managed_child(const ManagedRootHandle& root, const fs::path& directory,
                                        std::string_view name) {
    return child_in(root, VANTAREL_TRY(open_managed_directory(root, directory)), name);
}

Result<ManagedChild> open_managed_parent(const ManagedRootHandle& root, const ManagedEntry& entry) {
    if (util::same_path(entry.path, root.path) || !entry.path.has_filename())
        return fail(ErrorKind::ManagedRootMismatch);
    ManagedEntry folder = VANTAREL_TRY(open_managed_directory(root, entry.path.parent_path()));
    // The entry keeps its own name, which need not pass the rules for new names; the name must still
    // hold the entry that was opened.
    ManagedChild parent{std::move(folder.path), std::move(folder.handle), entry.path.filename().string()};
    struct stat named {
    }, opened{};
    if (::fstatat(parent.folder_handle.get(), parent.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        ::fstat(entry.handle.get(), &opened) != 0)
        return os_failure(errno);
    if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) return os_failure(ENOENT);
    return parent;
}

Result<void> ensure_child_absent(const ManagedChild& child) {
    struct stat info {};
    if (::fstatat(child.folder_handle.get(), child.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return fail(ErrorKind::ManagedDestinationExists);
    if (errno == ENOENT) return {};
    return os_failure(errno);
}

}  // namespace vantarel::managed_fs
