/*
 * Makes a folder when needed, then proves twice that it is a real one, before and after its path
 * is made canonical.
 */
#include "storage/managed/managed_files.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace vantarel::storage {
namespace fs = std::filesystem;

namespace {

// The entry itself, links not followed: a link is refused, a folder accepted, anything else an error.
Result<void> require_plain_folder(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return Unexpected(CoreError::io(IoError::last_os_error()));
    if (S_ISLNK(info.st_mode)) return Unexpected(CoreError(ErrorKind::ManagedLinkBlocked));
    if (!S_ISDIR(info.st_mode)) return Unexpected(CoreError::io(IoError::from_errno(ENOTDIR)));
    return {};
}

}  // namespace

Result<fs::path> ensure_plain_directory(const fs::path& path) {
    struct stat info {};
    // lstat also succeeds on a link whose target is missing, so such a link skips creation and is
    // refused below.
    if (::lstat(path.c_str(), &info) != 0) {
        std::error_code error;
        fs::create_directories(path, error);
        if (error) return Unexpected(CoreError::io(IoError::from_error_code(error)));
    }
    VANTAREL_TRY(require_plain_folder(path));
    std::error_code error;
    fs::path canonical = fs::canonical(path, error);
    if (error) return Unexpected(CoreError::io(IoError::from_error_code(error)));
    // canonical() resolves links among the parents, which the first check does not look at, so the
    // resulting path is tested in its own right.
    VANTAREL_TRY(require_plain_folder(canonical));
    return canonical;
}

}  // namespace vantarel::storage
