#pragma once
// The writes to `boxes` (whose home is box_rows.hpp) that the placement of other devices' boxes needs:
// boxes parked far outside the grid while their room's cells are given out again, and the row of a box
// that fits nowhere. Inside the caller's transaction; Database for a failing statement.

#include <cstdint>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// The row at which parked boxes stand, and the column the first of them takes.
inline constexpr std::int64_t kParkedBoxCoordinate = -2'000'000'000;

// Every box of the room that has a placement intent leaves its cell for a parking cell of its own, in
// box id order.
Result<void> park_room_intent_boxes(Connection& c, std::string_view room_id);

// Moves the box into `room_id` at the first parking cell no other box of that room holds. CorruptData
// when none is left.
Result<void> park_box_in_room(Connection& c, std::string_view box_id, std::string_view room_id);

// Deletes the box's row, whatever its revision.
Result<void> remove_box_row(Connection& c, std::string_view box_id);

}  // namespace vantarel::storage
