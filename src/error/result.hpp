#pragma once
// The return type of every fallible operation in the core.

#include "error/core_error.hpp"
#include "util/expected.hpp"

namespace vantarel {

template <class T>
using Result = Expected<T, CoreError>;

// The failure of the given kind, without details.
inline Unexpected<CoreError> fail(ErrorKind kind) { return Unexpected(CoreError(kind)); }

}  // namespace vantarel
