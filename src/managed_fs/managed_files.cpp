/*
 * Prepares one folder in stages: its parents are created by path, then the last component is
 * created and reopened relative to the open parent. The kind checks and the returned path use that
 * one handle, so both describe the same item.
 */
#include "managed_fs/managed_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "managed_fs/managed_handles.hpp"
#include "platform/file_calls.hpp"
#include "platform/file_handle.hpp"

namespace vantarel::managed_fs {
namespace fs = std::filesystem;

Result<fs::path> ensure_plain_directory(const fs::path& path) {
    // With a trailing slash the filename is empty, so "a/b/" becomes "a/b"; "/" and an empty path
    // still have none and end as EINVAL.
    const fs::path folder = path.has_filename() ? path : path.parent_path();
    if (!folder.has_filename()) return Unexpected(CoreError::io(IoError::from_errno(EINVAL)));
    const fs::path parent = folder.has_parent_path() ? folder.parent_path() : fs::path(".");
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) return Unexpected(CoreError::io(IoError::from_error_code(error)));

    // The folders above may be reached through links (a home folder often is); the folder itself never.
    const platform::FileHandle above(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!above.valid()) return Unexpected(CoreError::io(IoError::last_os_error()));
    const std::string name = folder.filename().string();
    // EEXIST is no failure yet: whatever already holds the name is judged by the kind checks
    // below.
    if (platform::make_folder_at(above.get(), name.c_str(), 0777) != 0 && errno != EEXIST)
        return Unexpected(CoreError::io(IoError::last_os_error()));
    // O_PATH with O_NOFOLLOW opens a link itself instead of failing, so fstat can report it.
    const platform::FileHandle entry(::openat(above.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry.valid()) return Unexpected(CoreError::io(IoError::last_os_error()));
    struct stat info {};
    if (::fstat(entry.get(), &info) != 0) return Unexpected(CoreError::io(IoError::last_os_error()));
    if (S_ISLNK(info.st_mode)) return Unexpected(CoreError(ErrorKind::ManagedLinkBlocked));
    if (!S_ISDIR(info.st_mode)) return Unexpected(CoreError::io(IoError::from_errno(ENOTDIR)));
    return canonical_path_of(entry.get());
}

}  // namespace vantarel::managed_fs
