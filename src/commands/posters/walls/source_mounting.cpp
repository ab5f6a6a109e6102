// Hanging a box on a wall and taking it down again, each as one undoable change.

#include "commands/posters/walls/poster_commands.hpp"

#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "storage/posters/posters.hpp"

namespace vantarel::commands {

// Gathers the arguments unchecked into one request and leaves judging them to the storage call
// inside the change. A storage error leaves the lambda early, so only a successful mount is
// reported as changed, with the new poster as the answer.
Outcome mount_box_on_wall(CommandCall& call, std::string box_id, std::string segment_id, records::DoorSide side,
                          std::int32_t rotation, std::int64_t revision) {
    const storage::MountRequest request{box_id, segment_id, side, rotation, revision};
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Mount source on wall",
        [&](const storage::LocalState& s) -> Result<dispatch::ChangeOutcome<records::WallPosterDto>> {
            return dispatch::changed(VANTAREL_TRY(storage::mount_source_on_wall(*s.database, request)));
        }));
}

// The counterpart of mounting answers with a box record, not a poster, because the source stands
// on the floor again afterwards. The coordinates are passed on as given, and the request lives
// until the change has run.
Outcome restore_source_wall_poster(CommandCall& call, std::string poster_id, std::int32_t x, std::int32_t y,
                                   std::int32_t z, std::int64_t revision) {
    const storage::RestoreRequest request{poster_id, x, y, z, revision};
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Restore source from wall",
        [&](const storage::LocalState& s) -> Result<dispatch::ChangeOutcome<records::BoxDto>> {
            return dispatch::changed(VANTAREL_TRY(storage::restore_source_wall_poster(*s.database, request)));
        }));
}

}  // namespace vantarel::commands
