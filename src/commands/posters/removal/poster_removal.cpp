// Removing a poster. Its sessions end only once the removal is committed and the write gate is free
// again, so a refused removal leaves a running terminal or docked program window alone.

#include "storage/posters/posters.hpp"

#include "commands/posters/removal/removal_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "native/program_portals.hpp"
#include "native/terminals/terminal_registry.hpp"

namespace vantarel::commands {

Outcome remove_wall_poster(CommandCall& call, std::string id, std::int64_t revision) {
    auto removed =
        dispatch::run_undoable_change(*call.local_access->state, "Remove wall shortcut",
                                      [&](const storage::LocalState& s) -> Result<dispatch::ChangeOutcome<bool>> {
                                          VANTAREL_TRY(storage::remove_wall_poster(*s.database, id, revision));
                                          return dispatch::changed(true);
                                      });
    if (!removed) return dispatch::answer(Result<void>(Unexpected(std::move(removed).error())));
    call.states().terminals->stop_poster_sessions(id);
    call.states().native_app_portals->close_poster_sessions(id);
    return std::string(dispatch::kNoResult);
}

}  // namespace vantarel::commands
