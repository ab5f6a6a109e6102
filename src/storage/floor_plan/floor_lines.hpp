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

}  // namespace vantarel::storage
