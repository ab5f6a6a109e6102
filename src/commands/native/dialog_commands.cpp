// The two commands of the page's own dialogs: listing a folder for its chooser, and its answer to a
// dialog it was asked to draw. Both only read: what a chosen path does is checked by the command that
// asked for it, as for a path from a native dialog.

#include <filesystem>
#include <optional>
#include <string>

#include "commands/native/native_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "platform/dialogs.hpp"
#include "platform/folder_listing.hpp"
#include "platform/known_folders.hpp"

namespace vantarel::commands {

namespace {

namespace fs = std::filesystem;

std::optional<platform::DialogAnswer> button_named(std::string_view name) {
    if (name == "Ok") return platform::DialogAnswer::Ok;
    if (name == "Cancel") return platform::DialogAnswer::Cancel;
    if (name == "Yes") return platform::DialogAnswer::Yes;
    if (name == "No") return platform::DialogAnswer::No;
    if (name == "Copied") return platform::DialogAnswer::Copied;
    return std::nullopt;
}

}  // namespace

Outcome list_folder_arm(CommandCall& call, const std::optional<std::string>& path, bool show_hidden) {
    platform::FolderListingPlaces places;
    places.home = platform::home_folder();
    auto documents = call.states().app->folders->documents_dir();
    places.documents = documents ? *documents : places.home;
    fs::path folder = path ? fs::path(*path) : places.documents;
    // A Documents folder that is not there yet starts the chooser at home.
    std::error_code error;
    if (!path && !fs::is_directory(folder, error)) folder = places.home;
    return dispatch::answer(platform::list_folder(folder, show_hidden, places));
}

Outcome answer_dialog_arm(CommandCall& call, const std::string& id, const std::optional<std::string>& path,
                          const std::optional<std::string>& button) {
    platform::PageDialogAnswer answer;
    if (path) answer.path = fs::path(*path);
    if (button) {
        answer.button = button_named(*button);
        if (!answer.button) return dispatch::refusal(CoreError(ErrorKind::DialogNotOpen));
    }
    return dispatch::answer(call.states().app->dialogs->answer_page_dialog(id, std::move(answer)));
}

}  // namespace vantarel::commands
