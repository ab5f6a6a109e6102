/*
 * Cleans dialog texts, turns a picker's answer into a local path, and plays dialogs from a script.
 * The answer methods queue values through push; each dialog method calls take, which records the
 * dialog and uses up the front of the queue. One mutex guards both the queue and the record, so
 * shown() and pending() return copies made under it.
 */
#include "platform/dialogs.hpp"

#include <cctype>

#include "url/url.hpp"
#include "util/unicode.hpp"

namespace vantarel::platform {

// The blank test comes after the cut, so the fallback also replaces a text whose kept part is only
// spaces: with a maximum of 3, three spaces followed by a word give the fallback. Otherwise the
// text is returned untrimmed.
std::string dialog_text_or_default(std::string_view text, std::size_t max_characters, std::string_view fallback) {
    const std::string kept = util::replace_control_characters(util::utf8_lossy(text), "");
    std::string out(util::truncate_scalars(kept, max_characters));
    if (util::trim_white_space(out).empty()) return std::string(fallback);
    return out;
}

void ScriptedDialogs::push(DialogKind kind, Value value) {
    std::lock_guard lock(mutex_);
    script_.push_back({kind, std::move(value)});
}

// Each kind must be queued with the type its dialog method reads back, or std::get there would
// throw.
void ScriptedDialogs::answer_message(DialogAnswer answer) { push(DialogKind::Message, answer); }
void ScriptedDialogs::answer_confirm(bool confirmed) { push(DialogKind::Confirm, confirmed); }
void ScriptedDialogs::answer_folder(std::optional<std::filesystem::path> folder) {
    push(DialogKind::PickFolder, std::move(folder));
}
void ScriptedDialogs::answer_file(std::optional<std::filesystem::path> file) {
    push(DialogKind::PickFile, std::move(file));
}
void ScriptedDialogs::answer_save_file(std::optional<std::filesystem::path> file) {
    push(DialogKind::PickSaveFile, std::move(file));
}

std::optional<ScriptedDialogs::Value> ScriptedDialogs::take(DialogKind kind, std::string title, std::string text) {
    std::lock_guard lock(mutex_);
    Shown shown;
    shown.kind = kind;
    shown.title = std::move(title);
    shown.text = std::move(text);
    shown_.push_back(std::move(shown));
    // The dialog is already recorded at this point, so one without an answer still appears in
    // shown().
    if (script_.empty()) return std::nullopt;
    Scripted next = std::move(script_.front());
    script_.pop_front();
    if (next.kind != kind) return std::nullopt;
    return std::move(next.value);
}

Result<void> Dialogs::answer_page_dialog(std::string_view, PageDialogAnswer) { return fail(ErrorKind::DialogNotOpen); }

Result<DialogAnswer> ScriptedDialogs::message(const MessageDialog& dialog) {
    auto value = take(DialogKind::Message, dialog.title, dialog.text);
    {
        // Locked anew because take uses the same non-recursive mutex and has released it on
        // return.
        std::lock_guard lock(mutex_);
        shown_.back().ok_label = dialog.ok_label;
        shown_.back().cancel_label = dialog.cancel_label;
    }
    return value ? std::get<DialogAnswer>(*value) : DialogAnswer::Cancelled;
}

bool ScriptedDialogs::confirm(const std::string& title, const std::string& text) {
    auto value = take(DialogKind::Confirm, title, text);
    return value && std::get<bool>(*value);
}

PickerAnswer ScriptedDialogs::take_path(DialogKind kind, const PickerDialog& dialog) {
    auto value = take(kind, dialog.title, {});
    {
        std::lock_guard lock(mutex_);
        shown_.back().start_folder = dialog.start_folder;
    }
    // An empty path inside a successful result means cancelled; it is not an error.
    if (!value) return std::optional<std::filesystem::path>();
    return std::get<std::optional<std::filesystem::path>>(std::move(*value));
}

PickerAnswer ScriptedDialogs::pick_folder(const PickerDialog& dialog) {
    return take_path(DialogKind::PickFolder, dialog);
}
PickerAnswer ScriptedDialogs::pick_file(const PickerDialog& dialog) { return take_path(DialogKind::PickFile, dialog); }
PickerAnswer ScriptedDialogs::pick_save_file(const PickerDialog& dialog) {
    return take_path(DialogKind::PickSaveFile, dialog);
}

std::vector<ScriptedDialogs::Shown> ScriptedDialogs::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

std::size_t ScriptedDialogs::pending() const {
    std::lock_guard lock(mutex_);
    return script_.size();
}

std::optional<std::filesystem::path> chosen_local_path(const std::filesystem::path& answer) {
    const std::string text = answer.string();
    if (text.empty() || text.find('\0') != std::string::npos) return std::nullopt;
    if (answer.is_absolute()) return answer;
    constexpr std::string_view kScheme = "file://";
    if (text.size() < kScheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))) != kScheme[i]) return std::nullopt;
    const std::size_t slash = text.find('/', kScheme.size());
    if (slash == std::string::npos) return std::nullopt;
    std::string host = text.substr(kScheme.size(), slash - kScheme.size());
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!host.empty() && host != "localhost") return std::nullopt;
    // Decoding starts at the slash, so the result is an absolute path. The check for a zero byte
    // is repeated because %00 only becomes one here.
    const std::string decoded = url::percent_decode(std::string_view(text).substr(slash));
    if (decoded.find('\0') != std::string::npos) return std::nullopt;
    return std::filesystem::path(decoded);
}

}  // namespace vantarel::platform
