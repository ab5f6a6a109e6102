#pragma once
// What the start-up index and the world state share: the active world (no world at all is damage),
// the status records, and the time the read took.

#include <chrono>
#include <cstdint>
#include <string>

#include "error/result.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::commands::startup {

// The stored active world when it still exists, else the first; CorruptData when there is none.
Result<std::string> active_world_id(const storage::LocalState& state);

// The world opened last while it exists; empty before any world was opened.
Result<std::string> opened_world_id(const storage::LocalState& state);

// Whole milliseconds since `start`.
std::int64_t elapsed_millis(std::chrono::steady_clock::time_point start);

}  // namespace vantarel::commands::startup
