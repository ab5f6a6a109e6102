// The world-package import on the user's request: the file dialog is answered first, then the import
// (use_cases/world_package_import.hpp) ends in the world switch.

#include "commands/worlds/import/world_package_import_command.hpp"

#include <filesystem>
#include <optional>
#include <string>

#include "commands/worlds/switching/world_switch.hpp"
#include "dispatch/command_answers.hpp"
#include "platform/dialogs.hpp"
#include "use_cases/world_package_import.hpp"

namespace vantarel::commands {
namespace {

constexpr std::string_view kDialogTitle = "Import a Vantarel world package or standalone world.json";

}  // namespace

dispatch::Outcome choose_and_import_world_package(dispatch::CommandCall& call) {
    platform::PickerDialog dialog;
    dialog.title = std::string(kDialogTitle);
    dialog.filters = {platform::FileFilter{"Vantarel world", {"vantarel", "json"}}};
    // The outer result says whether the dialog worked, the inner optional whether a file was
    // picked; hence the two tests below.
    auto chosen = call.states().app->dialogs->pick_file(dialog);
    if (!chosen) return dispatch::refusal(std::move(chosen).error());
    if (!*chosen) return std::string(dispatch::kNoResult);
    const auto path = platform::chosen_local_path(**chosen);
    // A choice that yields no local path is answered as an import error with EINVAL. The file name
    // in it is a fixed text, as there is no path to report.
    if (!path)
        return dispatch::answer(Result<void>(
            Unexpected(CoreError(StorageIoError::for_path("import", "resolve_native_selection", "selected package",
                                                          "selected.vantarel", IoError::from_errno(EINVAL))))));
    const storage::LocalState& state = *call.local_access->state;
    const worlds::SwitchObjects objects = worlds::SwitchObjects::of(call);
    // Captures by reference, so it may run only while this function does. It hands on the
    // take-back, which lets the switch remove the imported world if showing it fails. The nullopt
    // stands where building a world from a folder passes its undo guard.
    const use_cases::ShowImportedWorld show = [&](std::string_view world_id, const worlds::TakeBack& take_back) {
        return worlds::switch_world(state, world_id, objects, std::nullopt, take_back);
    };
    return dispatch::answer(use_cases::import_world_package(state, *path, show));
}

}  // namespace vantarel::commands
