#pragma once
// The opened workspace (records/workspace/active_layout.hpp) under the name the portable workspace's
// operations use for it.

#include "records/workspace/active_layout.hpp"

namespace vantarel::portable {

using records::workspace::ActiveWorkspaceLayout;

}  // namespace vantarel::portable
