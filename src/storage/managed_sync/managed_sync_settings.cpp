/*
 * Applies the user's changes to the landing place and to new-item counts. Both functions validate
 * their input, write in an immediate transaction, and read the result back only once that
 * transaction has ended.
 */
#include "storage/managed_sync/managed_sync.hpp"

#include <limits>
#include <string>

#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/world_rows/world_rows.hpp"

namespace vantarel::storage {

Result<records::ManagedSyncConfigDto> update_managed_sync_config(DatabasePool& pool, std::string_view home_room_id,
                                                                 std::int32_t landing_grid_x,
                                                                 std::int32_t landing_grid_z, std::int64_t revision) {
    VANTAREL_TRY(ensure_managed_sync_config(pool));
    VANTAREL_TRY(run_in_deferred_transaction(pool, [&](Connection& c) -> Result<void> {
        const auto size = VANTAREL_TRY(read_room_size(c, home_room_id));
        if (!size) return fail(ErrorKind::NotFound);
        // Cells count from 0, so a width of 8 accepts x from 0 to 7. This check comes before the
        // write, so a bad cell is reported even when the revision is stale too.
        if (landing_grid_x < 0 || landing_grid_x >= size->width || landing_grid_z < 0 || landing_grid_z >= size->depth)
            return fail(ErrorKind::InvalidPosition);
        return {};
    }));
    VANTAREL_TRY(run_in_immediate_transaction(pool, [&](Connection& c) -> Result<void> {
        return set_managed_home_world_at_revision(c, home_room_id, landing_grid_x, landing_grid_z, revision,
                                                  now_unix_millis());
    }));
    return load_managed_sync_config(pool);
}

Result<records::BoxDto> acknowledge_managed_new_items(DatabasePool& pool, std::string_view box_id,
                                                      std::uint64_t count) {
    // The count is cast to a signed 64-bit integer below: 2^63 - 1 still passes, while 2^63 would
    // turn negative and is refused.
    if (count > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return fail(ErrorKind::InvalidManagedSelection);
    VANTAREL_TRY(run_in_immediate_transaction(pool, [&](Connection& c) -> Result<void> {
        // The source is looked up in the same transaction as the write, so the box cannot change
        // its source in between.
        const std::string source = VANTAREL_TRY(read_box_source_id(c, box_id));
        return acknowledge_new_managed_items(c, source, static_cast<std::int64_t>(count), now_unix_millis());
    }));
    return run_in_deferred_transaction(pool, [&](Connection& c) { return read_box(c, box_id); });
}

}  // namespace vantarel::storage
