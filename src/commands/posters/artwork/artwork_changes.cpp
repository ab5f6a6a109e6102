// Choosing and removing a poster's artwork, each as one undoable change that raises the poster's
// revision. The picker is answered before the write gate is taken, so an open dialog holds up no other
// change; the poster and its revision are checked only afterwards.

#include "commands/posters/artwork/artwork_commands.hpp"

#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "platform/dialogs.hpp"
#include "storage/posters/posters.hpp"

namespace vantarel::commands {
namespace {

using PosterChange = Result<dispatch::ChangeOutcome<records::WallPosterDto>>;

platform::PickerDialog artwork_picker() {
    platform::PickerDialog picker;
    picker.title = "Choose artwork for this wall poster";
    picker.filters.push_back(platform::FileFilter{"Poster artwork", {"png", "jpg", "jpeg", "webp"}});
    return picker;
}

}  // namespace

Outcome choose_wall_poster_artwork(CommandCall& call, std::string poster_id, std::int64_t expected_revision) {
    auto answer = call.states().app->dialogs->pick_file(artwork_picker());
    if (!answer) return dispatch::refusal(std::move(answer).error());
    if (!*answer) return std::string(dispatch::kNoResult);
    const auto path = platform::chosen_local_path(**answer);
    if (!path) return dispatch::answer(Result<void>(fail(ErrorKind::InvalidFile)));
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Replace wall poster artwork", [&](const storage::LocalState& s) -> PosterChange {
            // Read while the gate is held: the file is at most 8 MiB and its checks come before any write.
            const auto artwork = VANTAREL_TRY(storage::read_poster_artwork_file(*path));
            return dispatch::changed(
                VANTAREL_TRY(storage::store_poster_artwork(*s.database, poster_id, expected_revision, artwork)));
        }));
}

Outcome remove_wall_poster_artwork(CommandCall& call, std::string poster_id, std::int64_t expected_revision) {
    return dispatch::answer(dispatch::run_undoable_change(
        *call.local_access->state, "Remove wall poster artwork", [&](const storage::LocalState& s) -> PosterChange {
            return dispatch::changed(
                VANTAREL_TRY(storage::remove_poster_artwork(*s.database, poster_id, expected_revision)));
        }));
}

}  // namespace vantarel::commands
