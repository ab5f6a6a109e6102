#include "platform/readable_files.hpp"

#include <fcntl.h>
#include <stdlib.h>

#include <cerrno>
#include <memory>

#include "platform/file_calls.hpp"

namespace vantarel::platform {

namespace {

Unexpected<ReadableFileFailure> not_regular() { return Unexpected(ReadableFileFailure{true, 0}); }
Unexpected<ReadableFileFailure> failed(int error) { return Unexpected(ReadableFileFailure{false, error}); }

}  // namespace

Expected<ReadableFile, ReadableFileFailure> open_readable_file_at(int folder, const char* name) {
    struct stat seen {};
    if (::fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) != 0) return failed(errno);
    // Refused before any open: opening a FIFO or a device may itself wait or act.
    if (!S_ISREG(seen.st_mode)) return not_regular();
    ReadableFile file;
    file.handle = FileHandle(open_entry_at(folder, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!file.handle.valid()) return errno == ELOOP ? not_regular() : failed(errno);
    if (::fstat(file.handle.get(), &file.info) != 0) return failed(errno);
    // Something else put in its place since it was looked at is no file this call agreed to read.
    if (!S_ISREG(file.info.st_mode) || file.info.st_dev != seen.st_dev || file.info.st_ino != seen.st_ino)
        return not_regular();
    return file;
}

Expected<ReadableFile, ReadableFileFailure> open_readable_file(const std::filesystem::path& path, bool follow_links) {
    if (!follow_links) return open_readable_file_at(AT_FDCWD, path.c_str());
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0) return failed(errno);
    if (!S_ISLNK(own.st_mode)) return open_readable_file_at(AT_FDCWD, path.c_str());
    const std::unique_ptr<char, decltype(&::free)> target(::realpath(path.c_str(), nullptr), &::free);
    // A link that leads nowhere (or round in a circle) cannot be followed.
    if (!target) return errno == ENOENT || errno == ELOOP || errno == ENOTDIR ? not_regular() : failed(errno);
    return open_readable_file_at(AT_FDCWD, target.get());
}

}  // namespace vantarel::platform
