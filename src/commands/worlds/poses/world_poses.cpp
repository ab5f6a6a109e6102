// Both poses are stored exactly as the interface sends them, once they lie within the world's floor
// (its edges included); the world record presents them pulled in to the outermost cell centres.

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/worlds/poses/pose_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "records/defaults/template_acceptance.hpp"
#include "storage/database/pool_work.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/database/validation.hpp"
#include "storage/worlds/room_row.hpp"

namespace vantarel::commands {
namespace {

using storage::Connection;

struct Pose {
    double x = 0;
    double z = 0;
    double yaw = 0;
};

Expected<Pose, dispatch::Failure> pose_arguments(const CommandCall& call) {
    Pose pose;
    pose.x = VANTAREL_TRY(call.argument<double>("x"));
    pose.z = VANTAREL_TRY(call.argument<double>("z"));
    pose.yaw = VANTAREL_TRY(call.argument<double>("yaw"));
    return pose;
}

// Finite values with x and z inside ±size/2; the yaw has no range.
Result<void> check_pose_in_grid(const Pose& pose, std::int32_t width, std::int32_t depth) {
    if (!records::template_pose_allowed(records::TemplatePose{pose.x, pose.z, pose.yaw}, width, depth))
        return fail(ErrorKind::InvalidPosition);
    return {};
}

// Reads the world's grid size and checks the pose against it. NotFound without the world.
Result<void> check_pose_in_world(Connection& c, std::string_view world_id, const Pose& pose) {
    auto size = VANTAREL_TRY(storage::prepare(c, "SELECT grid_width, grid_depth FROM rooms WHERE id = ?"));
    size.bind(1, world_id);
    if (!VANTAREL_TRY(storage::step(size))) return fail(ErrorKind::NotFound);
    const std::int32_t width = VANTAREL_TRY(storage::read_i32_column(size, "grid_width"));
    const std::int32_t depth = VANTAREL_TRY(storage::read_i32_column(size, "grid_depth"));
    return check_pose_in_grid(pose, width, depth);
}

// The size read and the update are two statements: the write gate keeps other edits out between them
// and the revision condition refuses a world that changed since the interface read it.
Result<records::WorldDto> store_entry_pose(storage::DatabasePool& pool, std::string_view world_id, const Pose& pose,
                                           std::int64_t revision) {
    VANTAREL_TRY(storage::run_on_pool(pool, [&](Connection& c) { return check_pose_in_world(c, world_id, pose); }));
    VANTAREL_TRY(storage::run_on_pool(pool, [&](Connection& c) -> Result<void> {
        auto update = VANTAREL_TRY(storage::prepare(
            c, "UPDATE rooms SET entry_x = ?, entry_z = ?, entry_yaw = ?, revision = revision + 1, updated_at = ? "
               "WHERE id = ? AND revision = ?"));
        update.bind(1, pose.x).bind(2, pose.z).bind(3, pose.yaw).bind(4, storage::now_unix_millis());
        update.bind(5, world_id).bind(6, revision);
        VANTAREL_TRY(storage::run(update));
        if (c.changes() != 1) return fail(ErrorKind::RevisionConflict);
        return {};
    }));
    return storage::load_room_row(pool, world_id);
}

// No revision, no gate: a world deleted in between simply takes no row.
Result<void> store_player_pose(storage::DatabasePool& pool, std::string_view world_id, const Pose& pose) {
    VANTAREL_TRY(storage::run_on_pool(pool, [&](Connection& c) { return check_pose_in_world(c, world_id, pose); }));
    return storage::run_on_pool(pool, [&](Connection& c) -> Result<void> {
        auto update = VANTAREL_TRY(storage::prepare(
            c, "UPDATE rooms SET player_x = ?, player_z = ?, player_yaw = ?, updated_at = ? WHERE id = ?"));
        update.bind(1, pose.x).bind(2, pose.z).bind(3, pose.yaw).bind(4, storage::now_unix_millis());
        update.bind(5, world_id);
        return storage::run(update);
    });
}

}  // namespace

Outcome set_world_entry_pose(CommandCall& call) {
    auto world_id = VANTAREL_TRY(call.argument<std::string>("roomId"));
    const Pose pose = VANTAREL_TRY(pose_arguments(call));
    const auto revision = VANTAREL_TRY(call.argument<std::int64_t>("revision"));
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Set world arrival",
        [&](const storage::LocalState& state) -> Result<dispatch::ChangeOutcome<records::WorldDto>> {
            // Storing the pose already stored still raises the revision: a change like any other.
            return dispatch::changed(VANTAREL_TRY(store_entry_pose(*state.database, world_id, pose, revision)));
        }));
}

Outcome save_player_pose(CommandCall& call) {
    auto world_id = VANTAREL_TRY(call.argument<std::string>("roomId"));
    const Pose pose = VANTAREL_TRY(pose_arguments(call));
    return dispatch::answer(store_player_pose(*call.local_access->state->database, world_id, pose));
}

}  // namespace vantarel::commands
