#pragma once
// A world's two stored poses: the arrival pose (part of the world, so revision-checked and recorded for
// synchronisation) and the player's last pose (device bookkeeping, written as it comes).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "rules/footprint.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

struct WorldPose {
    double x = 0;
    double z = 0;
    double yaw = 0;
};

// The world's grid size. NotFound without the world; CorruptData for a size that is not a 32-bit integer.
Result<rules::RoomSize> load_world_grid_size(DatabasePool& pool, std::string_view world_id);

// Stores the arrival pose at `revision` and raises it. RevisionConflict when the world changed or went.
Result<void> store_world_entry_pose(DatabasePool& pool, std::string_view world_id, const WorldPose& pose,
                                    std::int64_t revision);

// Stores both poses of a world being made, as part of making it: its revision and time stamp stay those
// of its creation. A world that went in between simply takes no row.
Result<void> store_new_world_poses(DatabasePool& pool, std::string_view world_id, const WorldPose& entry,
                                   const WorldPose& player);

// Stores the player's pose; a world that went in between simply takes no row.
Result<void> store_world_player_pose(DatabasePool& pool, std::string_view world_id, const WorldPose& pose);

// Every world's player pose, as an undo keeps this device's own state across the restore of an image.
struct WorldPlayerPose {
    std::string world_id;
    WorldPose pose;
};
SqlResult<std::vector<WorldPlayerPose>> read_player_poses(Connection& c);
// Puts a pose read above back as it was (its time stamp untouched); a world that is not there takes none.
SqlResult<void> restore_player_pose(Connection& c, const WorldPlayerPose& pose);

}  // namespace vantarel::storage
