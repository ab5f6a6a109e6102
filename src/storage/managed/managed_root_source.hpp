#pragma once
// The managed root folder's own source: the one managed source named "Vantarel", shown by a box.

#include <string_view>

#include "error/result.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::storage {

// Makes the managed root folder's source the managed one named "Vantarel", registering it with a box in
// the world when there is none. Does nothing without a managed root.
Result<void> ensure_managed_root_source(const LocalState& state, std::string_view world_id);

}  // namespace vantarel::storage
