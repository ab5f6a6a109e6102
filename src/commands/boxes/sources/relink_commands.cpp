// Pointing a ghost box at where its folder or file went. The picker is answered before the write gate is
// taken; the relink is one labelled undoable change.

#include <string>
#include <utility>

#include "commands/boxes/sources/source_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/drop_broker.hpp"
#include "dispatch/undoable_change.hpp"
#include "platform/dialogs.hpp"
#include "storage/boxes/boxes.hpp"
#include "use_cases/source_relink.hpp"

namespace vantarel::commands {
namespace {

constexpr std::string_view kRelinkLabel = "Relink source reference";

Outcome relink(const storage::LocalState& state, std::string_view box_id, const std::filesystem::path& path) {
    return dispatch::answer(dispatch::run_undoable_change(
        state, kRelinkLabel, [&](const storage::LocalState& s) -> Result<dispatch::ChangeOutcome<records::BoxDto>> {
            return dispatch::changed(VANTAREL_TRY(use_cases::relink_box_source(s, box_id, path)));
        }));
}

}  // namespace

Outcome choose_and_relink_source(CommandCall& call, const std::string& id) {
    const storage::LocalState& state = *call.local_access->state;
    auto kind = storage::load_box_source_kind(*state.database, id);
    if (!kind) return dispatch::answer(Result<void>(Unexpected(std::move(kind).error())));
    const bool is_file = *kind == records::SourceKind::File;

    platform::PickerDialog picker;
    picker.title = is_file ? "Locate the file for this Vantarel ghost" : "Locate the folder for this Vantarel ghost";
    platform::Dialogs& dialogs = *call.states().app->dialogs;
    auto answer = is_file ? dialogs.pick_file(picker) : dialogs.pick_folder(picker);
    if (!answer) return dispatch::refusal(std::move(answer).error());
    if (!*answer) return std::string(dispatch::kNoResult);
    const auto path = platform::chosen_local_path(**answer);
    if (!path) return dispatch::answer(Result<void>(fail(is_file ? ErrorKind::InvalidFile : ErrorKind::InvalidFolder)));
    return relink(state, id, *path);
}

Outcome relink_external_drop(CommandCall& call, const std::string& drop_id, const std::string& id) {
    // Taking the drop uses it up, unless the database was busy: the client retries those.
    auto drop = call.states().broker->take(drop_id);
    if (!drop) return dispatch::answer(Result<void>(Unexpected(std::move(drop).error())));
    Outcome relinked = relink(*call.local_access->state, id, drop->path);
    if (dispatch::refused_as_busy(relinked)) call.states().broker->put_back(drop_id, std::move(*drop));
    return relinked;
}

}  // namespace vantarel::commands
