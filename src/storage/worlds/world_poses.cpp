/*
 * Reads a world's grid size and stores its entry and player poses, each write being a single
 * UPDATE. The entry pose is guarded by the revision and raises it. The player pose does neither,
 * so storing it does not outdate a revision that a caller already holds.
 */
#include "storage/worlds/world_poses.hpp"

#include "storage/database/pool_work.hpp"
#include "storage/database/revision_update.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/database/validation.hpp"
#include "storage/worlds/world_shell.hpp"

namespace vantarel::storage {

Result<rules::RoomSize> load_world_grid_size(DatabasePool& pool, std::string_view world_id) {
    return run_on_pool(pool, [&](Connection& c) -> Result<rules::RoomSize> {
        const auto size = VANTAREL_TRY(read_room_size(c, world_id));
        if (!size) return fail(ErrorKind::NotFound);
        return *size;
    });
}

// With revision 7 stored and 7 passed in, the row is updated and moves to 8. A second call that
// still passes 7 matches no row and changes nothing.
Result<void> store_world_entry_pose(DatabasePool& pool, std::string_view world_id, const WorldPose& pose,
                                    std::int64_t revision) {
    return run_on_pool(pool, [&](Connection& c) -> Result<void> {
        auto update = VANTAREL_TRY(
            prepare(c,
                    "UPDATE rooms SET entry_x = ?, entry_z = ?, entry_yaw = ?, revision = revision + 1, updated_at = ? "
                    "WHERE id = ? AND revision = ?"));
        update.bind(1, pose.x).bind(2, pose.z).bind(3, pose.yaw).bind(4, now_unix_millis());
        update.bind(5, world_id).bind(6, revision);
        return run_at_revision(c, update);
    });
}

// The last write wins here, and an unknown world id matches no row, so nothing changes.
Result<void> store_world_player_pose(DatabasePool& pool, std::string_view world_id, const WorldPose& pose) {
    return run_on_pool(pool, [&](Connection& c) -> Result<void> {
        auto update = VANTAREL_TRY(
            prepare(c, "UPDATE rooms SET player_x = ?, player_z = ?, player_yaw = ?, updated_at = ? WHERE id = ?"));
        update.bind(1, pose.x).bind(2, pose.z).bind(3, pose.yaw).bind(4, now_unix_millis());
        update.bind(5, world_id);
        return run(update);
    });
}

}  // namespace vantarel::storage
