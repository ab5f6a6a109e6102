// Hanging a box on a wall and taking it down again, each as one undoable change.

#include "commands/posters/walls/poster_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "storage/posters/poster_mounting.hpp"

namespace vantarel::commands {

Outcome mount_box_on_wall(CommandCall& call) {
    auto box_id = VANTAREL_TRY(call.argument<std::string>("boxId"));
    auto segment_id = VANTAREL_TRY(call.argument<std::string>("segmentId"));
    const auto side = VANTAREL_TRY(call.argument<records::DoorSide>("side"));
    const auto rotation = VANTAREL_TRY(call.argument<std::int32_t>("rotationQuarterTurns"));
    const auto revision = VANTAREL_TRY(call.argument<std::int64_t>("revision"));
    const storage::MountRequest request{box_id, segment_id, side, rotation, revision};
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Mount source on wall",
        [&](const storage::LocalState& s) -> Result<dispatch::ChangeOutcome<records::WallPosterDto>> {
            return dispatch::changed(VANTAREL_TRY(storage::mount_source_on_wall(*s.database, request)));
        }));
}

Outcome restore_source_wall_poster(CommandCall& call) {
    auto poster_id = VANTAREL_TRY(call.argument<std::string>("posterId"));
    const auto x = VANTAREL_TRY(call.argument<std::int32_t>("gridX"));
    const auto y = VANTAREL_TRY(call.argument<std::int32_t>("gridY"));
    const auto z = VANTAREL_TRY(call.argument<std::int32_t>("gridZ"));
    const auto revision = VANTAREL_TRY(call.argument<std::int64_t>("revision"));
    const storage::RestoreRequest request{poster_id, x, y, z, revision};
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Restore source from wall",
        [&](const storage::LocalState& s) -> Result<dispatch::ChangeOutcome<records::BoxDto>> {
            return dispatch::changed(VANTAREL_TRY(storage::restore_source_wall_poster(*s.database, request)));
        }));
}

}  // namespace vantarel::commands
