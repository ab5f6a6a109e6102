#pragma once
// The managed-root synchronisation's own rows: the configuration (which world receives boxes for new
// top-level entries, and where they land) and the scan state.

#include <cstdint>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// Makes sure configuration row 1 exists, with the first world (by sort order, then creation) as its home
// and a landing cell inside that world, and repairs a row whose home world is gone or whose landing cell
// lies outside it; makes sure scan-state row 1 exists (generation 0, no baseline). One transaction.
// Database on a failing statement.
Result<void> ensure_managed_sync_config(DatabasePool& pool);

// Makes sure the settings rows exist and are valid (which may write them), then reads row 1.
// Database on a failing statement; CorruptData when the row still names no home world.
Result<records::ManagedSyncConfigDto> load_managed_sync_config(DatabasePool& pool);

// Points the configuration at a home world and landing cell on the caller's connection,
// raising its revision. Whether row 1 was there to change.
Result<bool> set_managed_home_world(Connection& c, std::string_view home_room_id,
                                    std::int64_t landing_grid_x, std::int64_t landing_grid_z, std::int64_t now);

}  // namespace vantarel::storage
