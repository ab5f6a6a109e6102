#include "platform/source_probe.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "error/io_error.hpp"
#include "platform/file_calls.hpp"

namespace vantarel::platform {
namespace {

SourceCheck check_of_errno(int error) {
    switch (classify_errno(error)) {
    case IoKind::NotFound: return SourceCheck::Gone;
    case IoKind::PermissionDenied: return SourceCheck::PermissionDenied;
    // A path through a file, or an unusable name, is a source that is no longer what it was.
    case IoKind::NotADirectory:
    case IoKind::IsADirectory:
    case IoKind::InvalidInput:
    case IoKind::InvalidFilename: return SourceCheck::Changed;
    default: return SourceCheck::Unavailable;
    }
}

records::SourceStatus status_of(SourceCheck check) {
    switch (check) {
    case SourceCheck::Same: return records::SourceStatus::Available;
    case SourceCheck::PermissionDenied: return records::SourceStatus::PermissionDenied;
    case SourceCheck::Unavailable: return records::SourceStatus::Offline;
    case SourceCheck::Gone:
    case SourceCheck::Changed: break;
    }
    return records::SourceStatus::Missing;
}

SourceProbeResult& with_check(SourceProbeResult& result, SourceCheck check) {
    result.check = check;
    result.status = status_of(check);
    return result;
}

bool identity_matches(const SourceProbeRequest& request, const std::vector<std::uint8_t>& observed) {
    if (!request.identity_kind && !request.identity_value) return true;
    return request.identity_kind == kLinuxIdentityKind && request.identity_value == observed;
}

}  // namespace

SourceProbeResult probe_source_status(const SourceProbeRequest& request) {
    SourceProbeResult result{request.source_id, records::SourceStatus::Missing, SourceCheck::Changed, std::nullopt};
    const std::string& path = request.native_locator;
    if (request.platform != kLinuxPlatform || path.empty() || path.find('\0') != std::string::npos) return result;

    // Open first and read the identity from the open handle, so the item checked is the item opened.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (request.is_folder ? O_DIRECTORY : 0);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return with_check(result, check_of_errno(errno));
    // FIFOs, sockets and devices are never a registered file or folder (and opening a FIFO could block).
    if (request.is_folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return result;
    const int fd = open_entry(path.c_str(), flags);
    if (fd < 0) return with_check(result, check_of_errno(errno));
    struct stat opened;
    const bool same = ::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino;
    bool listing_started = true;
    if (request.is_folder && same) {
        // Starting a listing proves the folder is readable, not only openable.
        if (DIR* dir = ::fdopendir(fd)) {
            errno = 0;
            if (::readdir(dir) == nullptr && errno != 0) {
                with_check(result, check_of_errno(errno));
                listing_started = false;
            }
            ::closedir(dir);
        } else {
            ::close(fd);
        }
    } else {
        ::close(fd);
    }
    if (!same) return result;  // replaced between the two looks: not the item we checked
    if (!listing_started) return result;

    std::vector<std::uint8_t> identity =
        linux_file_identity(static_cast<std::uint64_t>(opened.st_dev), static_cast<std::uint64_t>(opened.st_ino));
    with_check(result, identity_matches(request, identity) ? SourceCheck::Same : SourceCheck::Changed);
    result.observed_identity = std::move(identity);
    return result;
}

}  // namespace vantarel::platform
