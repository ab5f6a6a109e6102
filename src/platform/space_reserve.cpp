#include "platform/space_reserve.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/file_calls.hpp"
#include "platform/file_faults.hpp"

namespace vantarel::platform {

std::filesystem::path space_reserve_beside(const std::filesystem::path& database) {
    std::filesystem::path path = database;
    path += kSpaceReserveSuffix;
    return path;
}

Expected<SpaceReserve, IoError> SpaceReserve::hold(std::filesystem::path path, std::uint64_t bytes) {
    struct stat st;
    const bool was_there = ::lstat(path.c_str(), &st) == 0;
    const int fd = open_entry(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return Unexpected(IoError::last_os_error());
    // The blocks themselves, not a file with holes: a write that finds the disk full fails here.
    int failure = injected_file_fault(FileStep::WriteFile, path.filename().native());
    if (failure == 0) failure = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes));
    ::close(fd);
    if (failure != 0) {
        if (!was_there) (void)::unlink(path.c_str());
        return Unexpected(IoError::from_errno(failure));
    }
    return SpaceReserve(std::move(path));
}

void SpaceReserve::release() {
    if (path_.empty()) return;
    (void)remove_file(path_.c_str());
    path_.clear();
}

}  // namespace vantarel::platform
