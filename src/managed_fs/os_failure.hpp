#pragma once
// A failed system call's error number as the I/O failure the managed-folder calls return, and the refusal
// of an entry that a walk over an item's tree does not enter.

#include <sys/stat.h>

#include <string>
#include <utility>

#include "error/result.hpp"

namespace vantarel::managed_fs {

inline Unexpected<CoreError> os_failure(int error) { return Unexpected(CoreError::io(IoError::from_errno(error))); }

// `mode`: the entry read without following it, neither a folder nor a regular file. A symbolic link
// below the item walked is named by its path there (`relative`), so the user can find it; the item
// itself (`relative` empty), a pipe, a socket or a device is refused as a link on the way is.
inline Unexpected<CoreError> unfollowed_entry(mode_t mode, std::string relative) {
    if (S_ISLNK(mode) && !relative.empty()) return Unexpected(CoreError::managed_link_inside(std::move(relative)));
    return Unexpected(CoreError(ErrorKind::ManagedLinkBlocked));
}

}  // namespace vantarel::managed_fs
