#include "storage/world_rows/world_rows.hpp"

#include "storage/database/database.hpp"
#include "storage/database/revision_update.hpp"
#include "storage/database/row_decoding.hpp"

namespace vantarel::storage {

Result<rules::RoomSize> load_world_grid_size(DatabasePool& pool, std::string_view world_id) {
    return run_on_pool(pool, [&](Connection& c) -> Result<rules::RoomSize> {
        const auto size = VANTAREL_TRY(read_room_size(c, world_id));
        if (!size) return fail(ErrorKind::NotFound);
        return *size;
    });
}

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

Result<void> store_new_world_poses(DatabasePool& pool, std::string_view world_id, const WorldPose& entry,
                                   const WorldPose& player) {
    return run_on_pool(pool, [&](Connection& c) -> Result<void> {
        auto update = VANTAREL_TRY(prepare(c,
                                           "UPDATE rooms SET entry_x = ?, entry_z = ?, entry_yaw = ?, player_x = ?, "
                                           "player_z = ?, player_yaw = ? WHERE id = ?"));
        update.bind(1, entry.x).bind(2, entry.z).bind(3, entry.yaw);
        update.bind(4, player.x).bind(5, player.z).bind(6, player.yaw).bind(7, world_id);
        return run(update);
    });
}

Result<void> store_world_player_pose(DatabasePool& pool, std::string_view world_id, const WorldPose& pose) {
    return run_on_pool(pool, [&](Connection& c) -> Result<void> {
        auto update = VANTAREL_TRY(
            prepare(c, "UPDATE rooms SET player_x = ?, player_z = ?, player_yaw = ?, updated_at = ? WHERE id = ?"));
        update.bind(1, pose.x).bind(2, pose.z).bind(3, pose.yaw).bind(4, now_unix_millis());
        update.bind(5, world_id);
        return run(update);
    });
}

SqlResult<std::vector<WorldPlayerPose>> read_player_poses(Connection& c) {
    auto rows = c.prepare("SELECT id, player_x, player_z, player_yaw FROM rooms");
    if (!rows) return Unexpected(std::move(rows).error());
    std::vector<WorldPlayerPose> poses;
    for (;;) {
        auto stepped = rows->step();
        if (!stepped) return Unexpected(std::move(stepped).error());
        if (!*stepped) return poses;
        poses.push_back(
            {rows->column_text(0), {rows->column_double(1), rows->column_double(2), rows->column_double(3)}});
    }
}

SqlResult<void> restore_player_pose(Connection& c, const WorldPlayerPose& pose) {
    auto update = c.prepare("UPDATE rooms SET player_x = ?, player_z = ?, player_yaw = ? WHERE id = ?");
    if (!update) return Unexpected(std::move(update).error());
    update->bind(1, pose.pose.x).bind(2, pose.pose.z).bind(3, pose.pose.yaw).bind(4, pose.world_id);
    return update->run();
}

}  // namespace vantarel::storage
