#pragma once
// The placement aliases of boxes placed explicitly in a portable world.

#include <cstdint>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// The box `box_id` is its own explicit placement of `source_id` (again, when a tombstone stood there).
Result<void> record_portable_placement_alias(Connection& c, std::string_view box_id, std::string_view source_id,
                                             std::int64_t now);

// Deletes the aliases whose canonical placement is a box of world `world_id`.
Result<void> remove_world_placement_aliases(Connection& c, std::string_view world_id);

}  // namespace vantarel::storage
