// Both poses are stored exactly as the interface sends them, once they lie within the world's floor
// (its edges included); the world record presents them pulled in to the outermost cell centres.

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/worlds/poses/pose_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "records/defaults/template_acceptance.hpp"
#include "storage/world_rows/world_rows.hpp"

namespace vantarel::commands {
namespace {

storage::WorldPose pose_of(double x, double z, double yaw) {
    storage::WorldPose pose;
    pose.x = x;
    pose.z = z;
    pose.yaw = yaw;
    return pose;
}

// Finite values with x and z inside ±size/2 of the world's grid; the yaw has no range. NotFound without
// the world.
Result<void> check_pose_in_world(storage::DatabasePool& pool, std::string_view world_id,
                                 const storage::WorldPose& pose) {
    const rules::RoomSize size = VANTAREL_TRY(storage::load_world_grid_size(pool, world_id));
    if (!records::template_pose_allowed(records::TemplatePose{pose.x, pose.z, pose.yaw}, size.width, size.depth))
        return fail(ErrorKind::InvalidPosition);
    return {};
}

// The size read and the update are two statements: the write gate keeps other edits out between them
// and the revision condition refuses a world that changed since the interface read it.
Result<records::WorldDto> store_entry_pose(storage::DatabasePool& pool, std::string_view world_id,
                                           const storage::WorldPose& pose, std::int64_t revision) {
    VANTAREL_TRY(check_pose_in_world(pool, world_id, pose));
    VANTAREL_TRY(storage::store_world_entry_pose(pool, world_id, pose, revision));
    return storage::load_room_row(pool, world_id);
}

// No revision, no gate: a world deleted in between simply takes no row.
Result<void> store_player_pose(storage::DatabasePool& pool, std::string_view world_id, const storage::WorldPose& pose) {
    VANTAREL_TRY(check_pose_in_world(pool, world_id, pose));
    return storage::store_world_player_pose(pool, world_id, pose);
}

}  // namespace

Outcome set_world_entry_pose(CommandCall& call, std::string world_id, double x, double z, double yaw,
                             std::int64_t revision) {
    const storage::WorldPose pose = pose_of(x, z, yaw);
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Set world arrival",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<records::WorldDto>> {
            // Storing the pose already stored still raises the revision: a change like any other.
            return dispatch::changed(VANTAREL_TRY(store_entry_pose(*state.database, world_id, pose, revision)));
        }));
}

Outcome save_player_pose(CommandCall& call, std::string world_id, double x, double z, double yaw) {
    const storage::WorldPose pose = pose_of(x, z, yaw);
    return dispatch::answer(store_player_pose(*call.local_access->state->database, world_id, pose));
}

}  // namespace vantarel::commands
