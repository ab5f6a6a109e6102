/*
 * Lets the user pick a workspace folder, makes a picked folder the active workspace, and opens the
 * active one. Picking changes no active workspace: it answers a pending selection, whose id the
 * activation then needs, and both find it through the selections in the call's states. Failures of
 * the restart and of opening the folder go through launch_failed, which attaches the command's
 * name.
 */
#include "commands/workspace/workspace_folder_commands.hpp"

#include <sys/stat.h>

#include <array>
#include <cerrno>

#include "dispatch/command_answers.hpp"
#include "json/codec.hpp"
#include "platform/dialogs.hpp"
#include "platform/known_folders.hpp"
#include "platform/opener.hpp"
#include "records/commands/presence.hpp"

namespace vantarel::commands {

using dispatch::ApplicationServices;
using dispatch::Failure;
using dispatch::kNoResult;
using dispatch::LocalState;

namespace {

struct PickerPair {
    std::string_view mode;
    std::string_view title;
    bool create_new;
};

// Titles are compared byte for byte, so rewording one in the interface needs the same change here.
// The array size must equal the number of rows: a spare row would hold empty strings and so accept
// an empty mode with an empty title.
constexpr std::array<PickerPair, 4> kPickerPairs = {{
    {"create_new", "Create a Vantarel workspace in this folder", true},
    {"create_new", "Vantarel-werkruimte in deze map maken", true},
    {"open_existing", "Open an existing Vantarel workspace", false},
    {"open_existing", "Bestaande Vantarel-werkruimte openen", false},
}};

Failure launch_failed(std::string_view context, const IoError& native) {
    return Failure::mapped(normalize_native_error(context, native.debug(), CoreError(ErrorKind::LaunchFailed)));
}

}  // namespace

// Mode and title must match in the same row: "open_existing" with "Bestaande Vantarel-werkruimte
// openen" gives false, while "create_new" with that title matches no row and gives nullopt.
std::optional<bool> workspace_picker_creates_new(std::string_view mode, std::string_view title) {
    for (const PickerPair& pair : kPickerPairs) {
        if (pair.mode == mode && pair.title == title) return pair.create_new;
    }
    return std::nullopt;
}

Outcome choose_workspace_folder_arm(CommandCall& call, std::string mode, std::string title) {
    const auto create_new = workspace_picker_creates_new(mode, title);
    // Tests for a missing value, not for false: an accepted "open_existing" pair holds false and
    // passes on.
    if (!create_new) return Unexpected(Failure::from(CoreError(ErrorKind::InvalidWorkspaceMetadata)));

    const ApplicationServices& app = *call.states().app;
    platform::PickerDialog picker;
    picker.title = title;
    // Three outcomes are told apart below: the dialog failed, it was closed without a choice, or
    // it gave a path.
    auto answer = app.dialogs->pick_folder(picker);
    if (!answer) return Unexpected(Failure::from(std::move(answer).error()));
    const auto& chosen = *answer;
    if (!chosen) return std::string(kNoResult);
    // A relative path would depend on the process's working directory, so it is refused before the
    // folder is inspected.
    if (chosen->empty() || !chosen->is_absolute())
        return Unexpected(Failure::from(CoreError(ErrorKind::InvalidFolder)));

    auto selection =
        call.states().portable_workspace->collect_workspace_candidates(*call.states().selections, *chosen, *create_new);
    if (!selection) return Unexpected(Failure::from(std::move(selection).error()));
    return json::to_compact(*selection);
}

Outcome activate_workspace_selection_arm(CommandCall& call, std::string selection_id, bool confirm_non_empty) {
    const ApplicationServices& app = *call.states().app;
    // Looked up before the selection is taken, so a missing data folder does not use up the
    // selection id.
    auto data_dir = app.folders->local_data_dir();
    if (!data_dir) return Unexpected(Failure::from(CoreError(ErrorKind::WorkspaceUnavailable)));

    auto activated = call.states().portable_workspace->activate_workspace(*call.states().selections, *data_dir,
                                                                          selection_id, confirm_non_empty);
    if (!activated) return Unexpected(Failure::from(std::move(activated).error()));

    // Returns only when the new run could not be started. The registry already names the new workspace,
    // so the next start opens it; this run keeps the one it has and says the restart failed.
    const IoError failed = app.restart();
    return Unexpected(launch_failed("activate_workspace_selection", failed));
}

Outcome open_workspace_folder_arm(CommandCall& call) {
    const LocalState& state = *call.local_access->state;
    if (!state.workspace_layout) return Unexpected(Failure::from(CoreError(ErrorKind::WorkspaceUnavailable)));
    const std::filesystem::path& root = state.workspace_layout->managed_root;

    struct stat metadata {};
    // Looking first lets a folder that is gone be reported with the system's own error, without
    // calling the opener. The error is read at once, since a later system call could overwrite
    // errno.
    if (::stat(root.c_str(), &metadata) != 0)
        return Unexpected(launch_failed("open_workspace_folder", IoError::last_os_error()));
    auto opened = call.states().app->opener->open_path(root);
    if (!opened) return Unexpected(launch_failed("open_workspace_folder", opened.error()));
    return std::string(kNoResult);
}

}  // namespace vantarel::commands
