#pragma once
// A failed system call's error number as the I/O failure the storage calls return.

#include "error/result.hpp"

namespace vantarel::storage {

inline Unexpected<CoreError> os_failure(int error) { return Unexpected(CoreError::io(IoError::from_errno(error))); }

}  // namespace vantarel::storage
