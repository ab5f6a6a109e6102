#pragma once
// Boxes that no longer fit where they stand (a wall drawn through them, a container placed over them, a
// smaller room) are moved to free floor cells; opening a world runs it before the world is shown.

#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// Re-checks every box of the world, lowest stack level first, against the boxes accepted before it, the
// walls and the storage containers; one that fails moves to the nearest free floor cell around the
// centre. One deferred transaction: RoomFull (or any failure) moves no box.
Result<void> repair_box_placements(DatabasePool& pool, std::string_view world_id);

}  // namespace vantarel::storage
