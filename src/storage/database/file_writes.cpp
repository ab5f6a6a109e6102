/*
 * Puts a whole file in place through a hidden, uniquely named sibling: the bytes are written and
 * flushed there first, then a rename gives them the final name. Both public functions share that
 * preparation and differ in the rename, one refusing an existing target and the other replacing
 * it. The folder is synced last, once the rename has changed its entries.
 */
#include "storage/database/file_writes.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

namespace fs = std::filesystem;

Unexpected<CoreError> os_failure() { return Unexpected(CoreError::io(IoError::last_os_error())); }

// Writes every byte, repeating a write the system interrupted.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so one is supplied for os_failure() to read.
            if (n == 0) errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Best effort: the file already has its final name by now, so a failure here is not reported.
void sync_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The flushed temporary sibling of `path`, or the failure (nothing left behind).
Result<fs::path> write_sibling(const fs::path& path, std::string_view bytes) {
    const auto suffix = util::Uuid::new_v4();
    if (!suffix) return Unexpected(CoreError(ErrorKind::Io));
    // The same folder keeps the rename within one file system. For `a.txt` the name is
    // `.a.txt.tmp-` and the UUID.
    const fs::path temporary = path.parent_path() / ("." + path.filename().string() + ".tmp-" + suffix->to_string());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return os_failure();
    if (!write_all(fd, bytes) || ::fsync(fd) != 0) {
        // Taken before close and unlink, which may overwrite errno.
        auto failure = os_failure();
        ::close(fd);
        ::unlink(temporary.c_str());
        return failure;
    }
    if (::close(fd) != 0) {
        auto failure = os_failure();
        ::unlink(temporary.c_str());
        return failure;
    }
    return temporary;
}

}  // namespace

Result<void> write_new_file(const fs::path& path, std::string_view bytes) {
    const fs::path temporary = VANTAREL_TRY(write_sibling(path, bytes));
    // RENAME_NOREPLACE makes the check and the rename one step, so a file appearing at the last
    // moment is not overwritten.
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        if (error == EEXIST) return Unexpected(CoreError(ErrorKind::ManagedDestinationExists));
        return Unexpected(CoreError::io(IoError::from_errno(error)));
    }
    sync_folder(path.parent_path());
    return {};
}

Result<void> replace_file(const fs::path& path, std::string_view bytes) {
    const fs::path temporary = VANTAREL_TRY(write_sibling(path, bytes));
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        auto failure = os_failure();
        ::unlink(temporary.c_str());
        return failure;
    }
    sync_folder(path.parent_path());
    return {};
}

}  // namespace vantarel::storage
