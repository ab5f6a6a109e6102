// Changing how and where a poster hangs, as one undoable change.

#include "storage/posters/posters.hpp"

#include "commands/posters/walls/poster_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "records/commands/wall_poster.hpp"

namespace vantarel::commands {

// The storage call runs inside the undoable change, and its error leaves the lambda before
// dispatch::changed is reached. The lambda refers to the input parameter, which outlives the call
// because the result is answered in the same expression.
Outcome update_wall_poster_appearance(CommandCall& call, records::UpdateWallPosterAppearanceInput input) {
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Update wall poster appearance",
        [&](const storage::LocalState& s) -> Result<dispatch::ChangeOutcome<records::WallPosterDto>> {
            return dispatch::changed(VANTAREL_TRY(storage::update_wall_poster_appearance(*s.database, input)));
        }));
}

}  // namespace vantarel::commands
