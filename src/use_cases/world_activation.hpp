#pragma once
// Activating a world: the two ends of every opening. Before a world's views are read, its storage is
// brought in line with the disk (its device-local content folder, the managed root's boxes, boxes that no
// longer fit where they stand, the managed root's own source); once they are read, the world is recorded
// as the active one, the opening's very last write. Each step commits on its own and takes neither the
// write gate nor an undo image.

#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::use_cases {

// WorldLoadTooLarge, the local content steps' failures, CorruptData or RoomFull from the placement
// repair, InvalidFolder or PermissionDenied for an unusable managed root folder, Database.
Result<void> reconcile_world_storage(const storage::LocalState& state, std::string_view world_id);

Result<void> record_active_world(storage::DatabasePool& pool, std::string_view world_id);

}  // namespace vantarel::use_cases
