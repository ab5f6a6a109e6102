#pragma once
// Dialogs: messages, confirmations and the folder, file and save pickers. The desktop host shows them
// natively on its main thread; the loopback host has its page draw them (page_dialogs.hpp); test hosts
// answer them from a script.

#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "error/result.hpp"
#include "json/codec.hpp"

namespace vantarel::platform {

enum class MessageLevel { Info, Warning, Error };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
// Cancelled also answers a dialog closed without choosing a button. Copied is an OK that has already put
// the message's `copied_text` on the clipboard.
enum class DialogAnswer { Ok, Cancel, Yes, No, Cancelled, Copied };
VANTAREL_JSON_ENUM(DialogAnswer, "ok", "cancel", "yes", "no", "cancelled", "copied");

struct MessageDialog {
    std::string title;
    std::string text;
    MessageLevel level = MessageLevel::Info;
    MessageButtons buttons = MessageButtons::Ok;
    // Labels of the confirming and the cancelling button of an OkCancel dialog; empty: the usual ones.
    std::string ok_label;
    std::string cancel_label;
    // What the confirming button copies. A host whose page draws the dialog copies it there, in the
    // user's click, and answers Copied; the others answer Ok and leave the copy to the caller.
    std::string copied_text;
};

// A text for a dialog's title or button: control characters (U+0000-001F, U+007F-009F) removed, at most
// `max_characters` kept, white space kept; `fallback` when nothing but white space is left.
std::string dialog_text_or_default(std::string_view text, std::size_t max_characters, std::string_view fallback);
// A button label: at most 40 characters.
inline std::string dialog_label_or_default(std::string_view label, std::string_view fallback) {
    return dialog_text_or_default(label, 40, fallback);
}

// A picker's answer as a local path: an absolute path, or a file address with no host or "localhost";
// none for anything else.
std::optional<std::filesystem::path> chosen_local_path(const std::filesystem::path& answer);

struct FileFilter {
    std::string name;                     // "Images"
    std::vector<std::string> extensions;  // "png", "jpg"
};

struct PickerDialog {
    std::string title;
    std::optional<std::filesystem::path> start_folder;
    std::vector<FileFilter> filters;  // files only
    std::string suggested_name;       // save only
};

// A picker's answer: the chosen path, none when the user cancelled, or DialogUnavailable when the host
// could not show the dialog at all.
using PickerAnswer = Result<std::optional<std::filesystem::path>>;

enum class DialogKind { Message, Confirm, PickFolder, PickFile, PickSaveFile };
VANTAREL_JSON_ENUM(DialogKind, "message", "confirm", "folder", "file", "saveFile");

// What the page answers to a dialog it drew: the chosen path (pickers) or the button (messages); neither
// when the user cancelled or closed it.
struct PageDialogAnswer {
    std::optional<std::filesystem::path> path;
    std::optional<DialogAnswer> button;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // DialogUnavailable when the host could not show it.
    virtual Result<DialogAnswer> message(const MessageDialog& dialog) = 0;
    // OK/Cancel; true only for OK.
    virtual bool confirm(const std::string& title, const std::string& text) = 0;
    virtual PickerAnswer pick_folder(const PickerDialog& dialog) = 0;
    virtual PickerAnswer pick_file(const PickerDialog& dialog) = 0;
    virtual PickerAnswer pick_save_file(const PickerDialog& dialog) = 0;
    // The page's answer to the dialog `id` it was asked to draw. Only a host whose page draws its dialogs
    // has any open; DialogNotOpen otherwise.
    virtual Result<void> answer_page_dialog(std::string_view id, PageDialogAnswer answer);
};

// Answers dialogs from a script, in order, and remembers every dialog it was asked to show. A dialog
// with no scripted answer left, or whose next answer was scripted for another kind of dialog, is
// answered as cancelled (the mismatched answer is used up, so the order stays visible in tests).
class ScriptedDialogs final : public Dialogs {
public:
    struct Shown {
        DialogKind kind;
        std::string title;
        std::string text;                                   // messages and confirmations only
        std::string ok_label;                               // messages only
        std::string cancel_label;                           // messages only
        std::optional<std::filesystem::path> start_folder;  // pickers only
    };

    void answer_message(DialogAnswer answer);
    void answer_confirm(bool confirmed);
    void answer_folder(std::optional<std::filesystem::path> folder);
    void answer_file(std::optional<std::filesystem::path> file);
    void answer_save_file(std::optional<std::filesystem::path> file);

    Result<DialogAnswer> message(const MessageDialog& dialog) override;
    bool confirm(const std::string& title, const std::string& text) override;
    PickerAnswer pick_folder(const PickerDialog& dialog) override;
    PickerAnswer pick_file(const PickerDialog& dialog) override;
    PickerAnswer pick_save_file(const PickerDialog& dialog) override;

    std::vector<Shown> shown() const;
    // Scripted answers not yet used.
    std::size_t pending() const;

private:
    using Value = std::variant<DialogAnswer, bool, std::optional<std::filesystem::path>>;
    struct Scripted {
        DialogKind kind;
        Value value;
    };
    void push(DialogKind kind, Value value);
    // The next answer if it was scripted for `kind`; records the dialog either way.
    std::optional<Value> take(DialogKind kind, std::string title, std::string text);
    PickerAnswer take_path(DialogKind kind, const PickerDialog& dialog);

    mutable std::mutex mutex_;
    std::deque<Scripted> script_;
    std::vector<Shown> shown_;
};

}  // namespace vantarel::platform
