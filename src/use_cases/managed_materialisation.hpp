#pragma once
// The boxes of the managed root's items: each portable source of an item directly inside the root gets a
// box in the worlds where it is neither shown nor suppressed, and the root folder itself stands as the
// managed source named "Vantarel". New boxes take their cells from the landing search.

#include <optional>
#include <string_view>

#include "error/result.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::use_cases {

// Gives every portable source of an item directly inside the managed root a box in each world (or only
// in `world_id`) where it is neither shown nor suppressed. One "BEGIN IMMEDIATE" transaction; nothing
// without a managed root. True when a box was made.
Result<bool> materialize_managed_sources(const storage::LocalState& state, std::optional<std::string_view> world_id);

// Makes the managed root folder's source the managed one named "Vantarel", registering it with a box in
// the world when there is none. Does nothing without a managed root.
Result<void> ensure_managed_root_source(const storage::LocalState& state, std::string_view world_id);

}  // namespace vantarel::use_cases
