#pragma once
// The `floor_lines` table: straight coloured lines painted between two grid points of a world.

#include <cstdint>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/floor_plan.hpp"
#include "storage/database/database.hpp"
#include "storage/database/world_rows_copy.hpp"

namespace vantarel::storage {

// Inserts a new line (its revision is stored as 1), created and updated now or at `now`.
Result<void> insert_floor_line(Connection& c, const records::FloorLineDto& line);
Result<void> insert_floor_line(Connection& c, const records::FloorLineDto& line, std::int64_t now);

// Erases the line at `revision`: RevisionConflict when it moved on, PlanElementNotFound when it is gone.
Result<void> erase_floor_line(Connection& c, std::string_view id, std::int64_t revision);

// Copies every floor line of the copied world into the new world at revision 1, created and updated at
// the copy's time, each taking its copied row id.
Result<void> copy_world_floor_lines(Connection& c, const WorldRowsCopy& copy);

// The id and revision of every line of a world, bound to its one parameter, for a selection check.
inline constexpr std::string_view kWorldFloorLineRevisions = "SELECT id, revision FROM floor_lines WHERE room_id = ?";

// Removes every line of the world; answers how many went.
Result<std::int64_t> remove_world_floor_lines(Connection& c, std::string_view room_id);

}  // namespace vantarel::storage
