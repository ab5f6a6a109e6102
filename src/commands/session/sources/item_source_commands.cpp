/*
 * Connects items and boxes to real paths on this device. One command resolves a document item to
 * its file and hands it to the system's opener; the other lets the user pick a file or folder and
 * stores it as the place of a box's source. Both stop at the first failure and answer it, so the
 * opener or the store is reached only after the checks before it have passed.
 */
#include "commands/session/sources/item_source_commands.hpp"

#include <array>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "dispatch/command_answers.hpp"
#include "platform/dialogs.hpp"
#include "platform/opener.hpp"
#include "records/enums.hpp"
#include "storage/workspace_session/workspace_session.hpp"

namespace vantarel::commands {
namespace {

using dispatch::Failure;

// The titles the interface may pass, in each of its languages.
constexpr std::array<std::string_view, 2> kFileTitles = {"Locate this workspace file on this device",
                                                         "Zoek dit werkruimtebestand op dit apparaat"};
constexpr std::array<std::string_view, 2> kFolderTitles = {"Locate this workspace source on this device",
                                                           "Zoek deze werkruimtebron op dit apparaat"};

const storage::LocalState& local_state(const CommandCall& call) { return *call.local_access->state; }

// Wraps an error in an empty result, so it is answered the same way as a failed storage call.
Outcome refused(CoreError error) { return dispatch::answer(Result<void>(Unexpected(std::move(error)))); }

// A failure of the file check or of the opener is logged with the system's own text and answered as
// OpenFileFailed.
Outcome open_failed(const CommandCall& call, std::string_view source_text) {
    return Unexpected(
        Failure::mapped(normalize_native_error(call.command(), source_text, CoreError(ErrorKind::OpenFileFailed))));
}

}  // namespace

// Text and PDF items are the only kinds opened this way; any other kind is refused before its path
// is resolved.
Outcome open_workspace_item_with_default_program(CommandCall& call, std::string item_id) {
    const storage::LocalState& state = local_state(call);
    auto item = storage::load_workspace_item(*state.database, item_id);
    if (!item) return refused(std::move(item).error());
    if (item->item_kind != records::WorkspaceItemKind::Text && item->item_kind != records::WorkspaceItemKind::Pdf)
        return refused(CoreError(ErrorKind::InvalidWorkspaceItem));
    auto path = storage::resolve_workspace_source_ref(state, *item);
    if (!path) return refused(std::move(path).error());
    // The error-code form reports a failed check in ec without throwing, and the opener is then
    // not called.
    std::error_code ec;
    (void)std::filesystem::status(*path, ec);
    if (ec) return open_failed(call, ec.message());
    auto opened = call.states().app->opener->open_path(*path);
    if (!opened) return open_failed(call, opened.error().debug());
    return std::string(dispatch::kNoResult);
}

// Any kind other than File is handled as a folder, which decides the accepted titles, the dialog
// and the error for an unusable choice.
Outcome locate_workspace_source(CommandCall& call, std::string box_id, records::SourceKind kind, std::string title) {
    const bool is_file = kind == records::SourceKind::File;
    const auto& titles = is_file ? kFileTitles : kFolderTitles;
    // The title must match an entry for the same kind exactly: a file title sent with a folder
    // kind is refused, and no dialog opens.
    if (std::find(titles.begin(), titles.end(), title) == titles.end())
        return refused(CoreError(ErrorKind::InvalidWorkspaceMetadata));

    platform::PickerDialog picker;
    picker.title = title;
    platform::Dialogs& dialogs = *call.states().app->dialogs;
    auto answer = is_file ? dialogs.pick_file(picker) : dialogs.pick_folder(picker);
    if (!answer) return dispatch::refusal(std::move(answer).error());
    // A dismissed dialog is no failure: it answers with no result and stores nothing.
    if (!*answer) return std::string(dispatch::kNoResult);
    const auto path = platform::chosen_local_path(**answer);
    if (!path) return refused(CoreError(is_file ? ErrorKind::InvalidFile : ErrorKind::InvalidFolder));
    return dispatch::answer(storage::locate_portable_source(local_state(call), box_id, *path));
}

}  // namespace vantarel::commands
