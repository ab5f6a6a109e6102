#pragma once
// The `floor_lines` table: straight coloured lines painted between two grid points of a world.

#include <cstdint>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/floor_plan.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// Inserts a new line (its revision is stored as 1), created and updated now or at `now`.
Result<void> insert_floor_line(Connection& c, const records::FloorLineDto& line);
Result<void> insert_floor_line(Connection& c, const records::FloorLineDto& line, std::int64_t now);

// Erases the line at `revision`: RevisionConflict when it moved on, PlanElementNotFound when it is gone.
Result<void> erase_floor_line(Connection& c, std::string_view id, std::int64_t revision);

// Copies every floor line of `from_world` into `to_world` at revision 1, created and updated at `now`,
// each taking the copied row id the world copy gives every row it copies.
Result<void> copy_world_floor_lines(Connection& c, std::string_view to_world, std::string_view from_world,
                             std::int64_t now);

}  // namespace vantarel::storage
