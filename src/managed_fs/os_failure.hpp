#pragma once
// A failed system call's error number as the I/O failure the managed-folder calls return.

#include "error/result.hpp"

namespace vantarel::managed_fs {

inline Unexpected<CoreError> os_failure(int error) { return Unexpected(CoreError::io(IoError::from_errno(error))); }

}  // namespace vantarel::managed_fs
