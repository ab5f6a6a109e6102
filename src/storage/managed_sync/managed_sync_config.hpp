#pragma once
// The managed-root synchronisation's own rows: the configuration (which world receives boxes for new
// top-level entries, and where they land) and the scan state.

#include <cstdint>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "rules/footprint.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// Where boxes for new entries land in a world of this size unless the user chose otherwise:
// (min(4, w - 1), min(4, d - 1)), never negative.
rules::Cell default_landing_cell(rules::RoomSize size);

// Makes sure configuration row 1 exists, with the first world (by sort order, then creation) as its home
// and that world's default landing cell, and sends a row whose home world is gone or whose landing cell
// lies outside it back to the first world at its default cell, raising its revision; makes sure scan-state
// row 1 exists (generation 0, no baseline). Runs on the caller's connection or transaction and opens none.
// Database (row not found) when there is no world at all; CorruptData for a size beyond 32 bits.
Result<void> ensure_managed_sync_config_in(Connection& c);

// The same as one "BEGIN IMMEDIATE" transaction on the pool, for the storage start-up.
Result<void> ensure_managed_sync_config(DatabasePool& pool);

// Ensures the rows on the caller's connection, then reads row 1. CorruptData for a landing cell beyond
// 32 bits, or a row that still names no home world.
Result<records::ManagedSyncConfigDto> load_managed_sync_config_in(Connection& c);

// The same as one "BEGIN IMMEDIATE" transaction on the pool (a load may repair the row).
Result<records::ManagedSyncConfigDto> load_managed_sync_config(DatabasePool& pool);

// Points the configuration at a home world and landing cell on the caller's connection,
// raising its revision. Whether row 1 was there to change.
Result<bool> set_managed_home_world(Connection& c, std::string_view home_room_id, std::int64_t landing_grid_x,
                                    std::int64_t landing_grid_z, std::int64_t now);

// The same, only while row 1 is at `revision`: RevisionConflict otherwise.
Result<void> set_managed_home_world_at_revision(Connection& c, std::string_view home_room_id,
                                                std::int64_t landing_grid_x, std::int64_t landing_grid_z,
                                                std::int64_t revision, std::int64_t now);

// The scan state: the generation of the last closed scan and whether a whole baseline was taken. Database
// without row 1 or for a value that is not an integer.
struct ManagedScanState {
    std::int64_t generation = 0;
    bool baseline_complete = false;
};
Result<ManagedScanState> read_managed_scan_state(Connection& c);

// A scan begun at `scan_started_at` closed as `generation`: the baseline is complete from now on.
Result<void> close_managed_scan_generation(Connection& c, std::int64_t generation, std::int64_t scan_started_at);

}  // namespace vantarel::storage
