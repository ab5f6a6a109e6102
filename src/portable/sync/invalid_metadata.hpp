#pragma once
// The failure of a synchronisation record that breaks its format.

#include "error/result.hpp"

namespace vantarel::portable::sync {

inline Unexpected<CoreError> invalid_metadata() { return fail(ErrorKind::InvalidWorkspaceMetadata); }

}  // namespace vantarel::portable::sync
