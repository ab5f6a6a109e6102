/*
 * Resolves a box or folder entry to a path and hands it to the desktop's opener, or shows the path
 * in a dialog that can copy it. Commands resolve first, so an identifier that leads nowhere is
 * answered with the resolver's error and the desktop is never asked. Opener results pass through
 * one helper that turns a refusal into the error kind its caller chose. The location dialog
 * instead answers whether the path was copied, using the clipboard helper when the dialog has not
 * copied it itself.
 */
#include "commands/content/opening/open_commands.hpp"

#include <chrono>
#include <thread>

#include "dispatch/command_answers.hpp"
#include "native/folder_entries.hpp"
#include "platform/dialogs.hpp"
#include "platform/opener.hpp"
#include "platform/process_runner.hpp"
#include "storage/boxes/boxes.hpp"
#include "use_cases/folder_views.hpp"
#include "util/unicode.hpp"

namespace vantarel::commands {

namespace {

using dispatch::Failure;

// A pause follows each failed attempt but the last, so a clipboard that stays busy costs 7 x 15 =
// 105 ms of sleeping on the calling thread.
constexpr int kClipboardAttempts = 8;
constexpr std::chrono::milliseconds kClipboardPause(15);

Outcome refused(CoreError error) { return Unexpected(Failure::from(std::move(error))); }

// What the desktop answered, as the command's answer: a refusal is logged under the command's name and
// answered as `kind`.
Outcome desktop_answer(const CommandCall& call, const Expected<void, IoError>& done, ErrorKind kind) {
    if (!done) {
        return Unexpected(
            Failure::mapped(normalize_native_error(call.command(), done.error().debug(), CoreError(kind))));
    }
    return std::string(dispatch::kNoResult);
}

// Hands `path` to the desktop; a refusal is answered as `kind`.
Outcome open_with_desktop(const CommandCall& call, const std::filesystem::path& path, ErrorKind kind) {
    return desktop_answer(call, call.states().app->opener->open_path(path), kind);
}

// A file handed to its default program. The opener ending with a refusal of its own means no program
// on this system takes the file; one that could not start at all is the opener's failure.
Outcome open_file_with_desktop(const CommandCall& call, const std::filesystem::path& path) {
    auto opened = call.states().app->opener->open_path(path);
    // The error may be read only when opening failed, hence the test of the result first.
    const bool no_program = !opened && platform::program_refused(opened.error());
    return desktop_answer(call, opened, no_program ? ErrorKind::NoProgramForFile : ErrorKind::OpenFileFailed);
}

// A file shown selected in the file manager, or its folder where it cannot select.
Outcome reveal_with_desktop(const CommandCall& call, const std::filesystem::path& path) {
    return desktop_answer(call, call.states().app->opener->reveal_path(path), ErrorKind::OpenFailed);
}

// Requires a call that carries local access. The reference is borrowed from the call and must not
// outlive it.
const storage::LocalState& local_state(const CommandCall& call) { return *call.local_access->state; }

}  // namespace

Outcome open_source_arm(CommandCall& call, std::string id) {
    auto source = storage::resolve_box_source(local_state(call), id);
    if (!source) return refused(std::move(source).error());
    // Files and folders part here because only a file can end in NoProgramForFile; a folder that
    // cannot be opened is always OpenFailed.
    if (source->is_file) return open_file_with_desktop(call, source->path);
    return open_with_desktop(call, source->path, ErrorKind::OpenFailed);
}

Outcome open_source_in_explorer_arm(CommandCall& call, std::string id) {
    auto source = storage::resolve_box_source(local_state(call), id);
    if (!source) return refused(std::move(source).error());
    if (source->is_file) return reveal_with_desktop(call, source->path);
    return open_with_desktop(call, source->path, ErrorKind::OpenFailed);
}

Outcome open_file_arm(CommandCall& call, std::string box_id, std::string file_id) {
    const storage::LocalState& state = local_state(call);
    // The file id means something only together with its box and the entries recorded for folder
    // views, so both are passed along with the state.
    auto file = native::resolve_box_entry_location(state, *call.local_access->folder_views->entries, box_id, file_id);
    if (!file) return refused(std::move(file).error());
    return open_file_with_desktop(call, *file);
}

Outcome reveal_file_arm(CommandCall& call, std::string box_id, std::string file_id) {
    const storage::LocalState& state = local_state(call);
    auto file = native::resolve_box_entry_location(state, *call.local_access->folder_views->entries, box_id, file_id);
    if (!file) return refused(std::move(file).error());
    return reveal_with_desktop(call, *file);
}

Outcome open_directory_in_explorer_arm(CommandCall& call, std::string box_id, std::string directory_id) {
    const storage::LocalState& state = local_state(call);
    // The box's folder is resolved first because its current path is needed to open the directory
    // entry. If the source fails this check, the entry is not looked up at all.
    auto folder = storage::resolve_box_folder_source(state, box_id);
    if (!folder) return refused(std::move(folder).error());
    auto directory =
        native::open_workspace_directory(*call.local_access->folder_views->entries, box_id, directory_id, folder->path);
    if (!directory) return refused(std::move(directory).error());
    return open_with_desktop(call, *directory, ErrorKind::OpenFailed);
}

std::string source_location_text(std::string_view path) {
    std::string text = util::utf8_lossy(path);
    constexpr std::string_view kNetworkPrefix = "\\\\?\\UNC\\";
    constexpr std::string_view kPrefix = "\\\\?\\";
    // Tested before the shorter prefix, which these paths also start with. \\?\UNC\server\share
    // becomes \\server\share: the eight characters of the prefix go and the two leading
    // backslashes are put back.
    if (text.starts_with(kNetworkPrefix)) return "\\\\" + text.substr(kNetworkPrefix.size());
    // The size test guarantees the two characters read below, the letter and the colon.
    // \\?\C:\notes becomes C:\notes, while \\?\Volume{1} stays whole, because its V is followed by
    // an o and not a colon.
    if (text.starts_with(kPrefix) && text.size() >= kPrefix.size() + 2) {
        const char letter = text[kPrefix.size()];
        const bool ascii_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
        if (ascii_letter && text[kPrefix.size() + 1] == ':') return text.substr(kPrefix.size());
    }
    return text;
}

Result<void> copy_text_to_clipboard(dispatch::HostWindow* window, const std::string& text) {
    if (window == nullptr) return Unexpected(CoreError(ErrorKind::ClipboardUnavailable));
    for (int attempt = 1; attempt <= kClipboardAttempts; ++attempt) {
        // The first success ends the loop, so the text is set at most once.
        if (window->try_set_clipboard_text(text)) return {};
        if (attempt < kClipboardAttempts) std::this_thread::sleep_for(kClipboardPause);
    }
    return Unexpected(CoreError(ErrorKind::ClipboardUnavailable));
}

Outcome show_source_location_arm(CommandCall& call, std::string id, std::string title, std::string copy_label,
                                 std::string close_label) {
    auto source = storage::resolve_box_source(local_state(call), id);
    if (!source) return refused(std::move(source).error());

    // The same cleaned text is shown and copied, so what lands on the clipboard matches what the
    // user read.
    const std::string location = source_location_text(source->path.native());
    platform::MessageDialog dialog;
    dialog.title = platform::dialog_text_or_default(title, 80, "Vantarel");
    dialog.text = location;
    dialog.level = platform::MessageLevel::Info;
    dialog.buttons = platform::MessageButtons::OkCancel;
    dialog.ok_label = platform::dialog_label_or_default(copy_label, "Copy full path");
    dialog.cancel_label = platform::dialog_label_or_default(close_label, "Close");
    dialog.copied_text = location;
    auto shown = call.states().app->dialogs->message(dialog);
    if (!shown) return refused(std::move(shown).error());
    // Three outcomes are told apart: Copied means the dialog has already put the text on the
    // clipboard, Ok means the copy button was pressed and the copying is left to this command, and
    // any other answer counts as closing without a copy.
    if (*shown == platform::DialogAnswer::Copied) return std::string("true");
    if (*shown != platform::DialogAnswer::Ok) return std::string("false");

    // A clipboard that cannot be set is answered as an error and not as false, which would look
    // the same as the user closing the dialog.
    auto copied = copy_text_to_clipboard(call.host().window(), location);
    if (!copied) return refused(std::move(copied).error());
    return std::string("true");
}

}  // namespace vantarel::commands
