#pragma once
// The user's two changes to the synchronisation's state: where new top-level items land, and how many
// new items of a folder box have been looked at. Neither is undoable; each statement runs on its own.

#include <cstdint>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// Points new items at a world and a cell of its grid, if the configuration is still at `revision`.
// NotFound for a world that does not exist, InvalidPosition for a cell outside its grid, RevisionConflict
// for a stale revision; answers the configuration as stored.
Result<records::ManagedSyncConfigDto> update_managed_sync_config(DatabasePool& pool, std::string_view home_room_id,
                                                                 std::int32_t landing_grid_x,
                                                                 std::int32_t landing_grid_z, std::int64_t revision);

// Lowers the new-item count of a managed folder box's source by `count` (never below 0); a file box,
// an unmanaged source or a count of 0 stays as it is. InvalidManagedSelection for a count beyond signed
// 64 bits, NotFound for a box that does not exist; answers the box as read afterwards.
Result<records::BoxDto> acknowledge_managed_new_items(DatabasePool& pool, std::string_view box_id, std::uint64_t count);

}  // namespace vantarel::storage
