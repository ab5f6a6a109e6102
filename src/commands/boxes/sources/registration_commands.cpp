// Registering a folder or a file: the picker is answered before the write gate is taken, so a dialog
// left open holds up no other change; the registration itself is one labelled undoable change.

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "commands/boxes/sources/source_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/drop_broker.hpp"
#include "dispatch/undoable_change.hpp"
#include "error/io_error.hpp"
#include "platform/dialogs.hpp"
#include "platform/known_folders.hpp"
#include "storage/database/database.hpp"
#include "storage/registration/source_registration.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;

// A dropped item is registered under the same two labels as a picked one.
constexpr std::string_view kAddFolderLabel = "Add folder reference";
constexpr std::string_view kAddFileLabel = "Add file reference";

struct ChosenCell {
    std::string room_id;
    storage::GridCell cell;
};

// The caller's grid_y becomes the cell's level, not a floor axis: (4, 1, 7) gives x 4, level 1, z
// 7.
ChosenCell cell_of(std::string room_id, std::int32_t grid_x, std::int32_t grid_y, std::int32_t grid_z) {
    ChosenCell chosen;
    chosen.room_id = std::move(room_id);
    chosen.cell.x = grid_x;
    chosen.cell.level = grid_y;
    chosen.cell.z = grid_z;
    return chosen;
}

// One labelled registration at the chosen cell, answered as the new box.
Outcome register_at(const storage::LocalState& state, std::string_view label, const fs::path& path,
                    records::SourceKind kind, const ChosenCell& chosen) {
    return dispatch::answer(dispatch::run_undoable_change(
        state, label, [&](const storage::LocalState& s) -> Result<dispatch::ChangeOutcome<records::BoxDto>> {
            storage::SourceRegistration registration{path, chosen.room_id, kind, false, chosen.cell, std::nullopt};
            std::optional<std::string> workspace_id;
            // The workspace id goes along only when both the layout and the managed root are
            // present; with either one absent the registration gets none.
            if (s.workspace_layout && s.managed_root) workspace_id = s.workspace_layout->workspace_id;
            const auto box =
                VANTAREL_TRY(storage::register_folder_source(s.managed_root, *s.database, registration, workspace_id));
            // Registration answers with the box id, so the full box is read back afterwards in a
            // transaction of its own. If that read fails, its error is what the change function
            // returns.
            auto dto = VANTAREL_TRY(storage::run_in_deferred_transaction(
                *s.database, [&](storage::Connection& c) { return storage::read_box(c, box.box_id); }));
            return dispatch::changed(std::move(dto));
        }));
}

// The user's Documents folder, where the pickers start (not the desktop's recent files); none when it is
// unknown or not a folder.
std::optional<fs::path> documents_folder(const CommandCall& call) {
    const auto& folders = call.states().app->folders;
    if (!folders) return std::nullopt;
    auto documents = folders->documents_dir();
    std::error_code error;
    // The overload with an error code reports a missing or unreadable folder as false instead of
    // throwing, and the picker then gets no start folder.
    if (!documents || !fs::is_directory(*documents, error)) return std::nullopt;
    return *documents;
}

// Nothing is registered until the dialog has given a usable local path. The picker's answer has
// two layers: a failed Result is a refusal, and a Result holding an empty optional is a cancel,
// answered as no result and not as an error.
Outcome choose_and_register(CommandCall& call, records::SourceKind kind, const ChosenCell& chosen) {
    const bool is_file = kind == records::SourceKind::File;
    platform::PickerDialog picker;
    picker.title = is_file ? "Choose a file for Vantarel" : "Choose a folder for Vantarel";
    picker.start_folder = documents_folder(call);
    platform::Dialogs& dialogs = *call.states().app->dialogs;
    auto answer = is_file ? dialogs.pick_file(picker) : dialogs.pick_folder(picker);
    if (!answer) return dispatch::refusal(std::move(answer).error());
    if (!*answer) return std::string(dispatch::kNoResult);
    // A choice without a local path fails by kind, InvalidFile or InvalidFolder, so the answer
    // matches what was asked for.
    const auto path = platform::chosen_local_path(**answer);
    if (!path) return dispatch::answer(Result<void>(fail(is_file ? ErrorKind::InvalidFile : ErrorKind::InvalidFolder)));
    return register_at(*call.local_access->state, is_file ? kAddFileLabel : kAddFolderLabel, *path, kind, chosen);
}

}  // namespace

Outcome choose_and_register_folder(CommandCall& call, std::string room_id, std::int32_t grid_x, std::int32_t grid_y,
                                   std::int32_t grid_z) {
    return choose_and_register(call, records::SourceKind::Directory,
                               cell_of(std::move(room_id), grid_x, grid_y, grid_z));
}
Outcome choose_and_register_file(CommandCall& call, std::string room_id, std::int32_t grid_x, std::int32_t grid_y,
                                 std::int32_t grid_z) {
    return choose_and_register(call, records::SourceKind::File, cell_of(std::move(room_id), grid_x, grid_y, grid_z));
}

// Unlike with the picker commands, the kind is not known from the call, so it is read from the
// disk before anything is registered.
Outcome register_external_drop(CommandCall& call, const std::string& drop_id, std::string room_id, std::int32_t grid_x,
                               std::int32_t grid_y, std::int32_t grid_z) {
    const ChosenCell chosen = cell_of(std::move(room_id), grid_x, grid_y, grid_z);
    // Taking the drop uses it up, unless the database was busy: the client retries those.
    auto drop = call.states().broker->take(drop_id);
    if (!drop) return dispatch::answer(Result<void>(Unexpected(std::move(drop).error())));
    struct stat st;
    // lstat does not follow links, so a dropped link is neither a folder nor a regular file here
    // and ends as InvalidExternalDrop, even when its target is a folder.
    if (::lstat(drop->path.c_str(), &st) != 0)
        return dispatch::answer(Result<void>(Unexpected(CoreError::io(IoError::from_errno(errno)))));
    records::SourceKind kind;
    if (S_ISDIR(st.st_mode))
        kind = records::SourceKind::Directory;
    else if (S_ISREG(st.st_mode))
        kind = records::SourceKind::File;
    else
        return dispatch::answer(Result<void>(fail(ErrorKind::InvalidExternalDrop)));
    Outcome registered =
        register_at(*call.local_access->state, kind == records::SourceKind::File ? kAddFileLabel : kAddFolderLabel,
                    drop->path, kind, chosen);
    // register_at only reads drop->path, so the drop is still whole and can be moved back under
    // the same id for the retry. The early returns above do not reach this line, so a drop of the
    // wrong kind stays used up.
    if (dispatch::refused_as_busy(registered)) call.states().broker->put_back(drop_id, std::move(*drop));
    return registered;
}

}  // namespace vantarel::commands
