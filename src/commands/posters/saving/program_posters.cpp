// A program poster: the user picks the program's file before the write gate is taken, so an open
// dialog holds up no other change; storing it is one undoable change, and the poster's sessions end
// once it is committed.

#include <utility>

#include "commands/posters/saving/saving_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "platform/dialogs.hpp"
#include "records/commands/wall_poster.hpp"
#include "storage/posters/posters.hpp"

namespace vantarel::commands {
namespace {

constexpr std::string_view kSaveProgramLabel = "Save program wall poster";
constexpr std::string_view kDialogTitle = "Choose a program for this wall poster";

Outcome refused(ErrorKind kind) { return dispatch::answer(Result<void>(fail(kind))); }

}  // namespace

Outcome choose_program_wall_poster(CommandCall& call, const records::UpsertWallPosterInput& input) {
    if (input.kind != records::WallPosterKind::Program || input.website_url || input.internet_target_url)
        return refused(ErrorKind::InvalidPoster);

    platform::PickerDialog picker;
    picker.title = std::string(kDialogTitle);
    auto chosen = call.states().app->dialogs->pick_file(picker);
    if (!chosen) return dispatch::refusal(std::move(chosen).error());
    if (!*chosen) return std::string(dispatch::kNoResult);
    const auto path = platform::chosen_local_path(**chosen);
    if (!path) return refused(ErrorKind::InvalidFile);

    const storage::PosterTarget target = storage::ProgramTarget{*path};
    auto saved = dispatch::run_undoable_change(
        *call.local_access->state, kSaveProgramLabel,
        [&](const storage::LocalState& s) -> Result<dispatch::ChangeOutcome<records::WallPosterDto>> {
            return dispatch::changed(VANTAREL_TRY(storage::store_wall_poster(*s.database, target, input)));
        });
    if (saved) end_changed_poster_sessions(call.states(), saved->id, false);
    return dispatch::answer(std::move(saved));
}

}  // namespace vantarel::commands
