#pragma once
// The world rows as the start-up world list reads them, before any world is loaded: each column as it
// is stored, or marked unreadable, so that one damaged row never blocks start-up.

#include <vector>

#include "error/result.hpp"
#include "records/commands/world_state.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// Every world in navigation order (sort order, then creation time). Database.
Result<std::vector<records::StoredWorldMetadata>> read_world_metadata(DatabasePool& pool);

}  // namespace vantarel::storage
