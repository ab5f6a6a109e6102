#pragma once
// Dialogs the page draws itself, for a host without native ones (the loopback host). Each dialog is a
// request sent to the page as one event; the command that asked waits on its own thread until the page
// answers through `answer_page_dialog` (the `answer_dialog` command), or until no page is left to answer.
// Nothing here blocks the thread that carries the answer.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.hpp"

namespace vantarel::platform {

// The event the page hears for every dialog it is to draw.
inline constexpr std::string_view kPageDialogEvent = "vantarel:dialog";

struct PageFileFilter {
    std::string name;
    std::vector<std::string> extensions;
};
VANTAREL_JSON_RECORD(PageFileFilter, field("name", &Self::name), field("extensions", &Self::extensions));

// The event's payload. Pickers: title, start folder, filters (files), suggested name (save). Messages:
// title, text, level ("info", "warning", "error"), buttons ("Ok", "OkCancel", "YesNo", "YesNoCancel") and
// the labels of an OkCancel message's two buttons (empty: the usual ones), and the text its OK button
// copies (empty: none).
struct PageDialogRequest {
    std::string id;
    DialogKind kind = DialogKind::Message;
    std::string title;
    std::optional<std::string> start_folder;
    std::vector<PageFileFilter> filters;
    std::string suggested_name;
    std::string text;
    std::string level;
    std::string buttons;
    std::string ok_label;
    std::string cancel_label;
    // What the page copies to the clipboard when the OK button is clicked, answering "Copied".
    std::string copy_text;
};
VANTAREL_JSON_RECORD(PageDialogRequest, field("id", &Self::id), field("kind", &Self::kind),
                     field("title", &Self::title), field("startFolder", &Self::start_folder),
                     field("filters", &Self::filters), field("suggestedName", &Self::suggested_name),
                     field("text", &Self::text), field("level", &Self::level), field("buttons", &Self::buttons),
                     field("okLabel", &Self::ok_label), field("cancelLabel", &Self::cancel_label),
                     field("copyText", &Self::copy_text));

class PageDialogs final : public Dialogs {
public:
    // Sends one event payload to the page; false when no page is there to hear it.
    using Send = std::function<bool(std::string payload_json)>;
    explicit PageDialogs(Send send) : send_(std::move(send)) {}

    Result<DialogAnswer> message(const MessageDialog& dialog) override;
    // An OK/Cancel message; false also when it could not be shown.
    bool confirm(const std::string& title, const std::string& text) override;
    PickerAnswer pick_folder(const PickerDialog& dialog) override;
    PickerAnswer pick_file(const PickerDialog& dialog) override;
    PickerAnswer pick_save_file(const PickerDialog& dialog) override;

    // A picker takes a path and a message a button; any other answer, or one for a dialog that is not
    // open (answered already, or given up), is DialogNotOpen and leaves the open dialogs as they are.
    Result<void> answer_page_dialog(std::string_view id, PageDialogAnswer answer) override;

    // A page that may have been showing the open dialogs is gone (an event connection closed): each is
    // answered as cancelled, so no command waits for a page that cannot answer.
    void page_gone();

    // Dialogs waiting for the page.
    std::size_t open_count() const;

private:
    struct Waiting {
        DialogKind kind;
        std::optional<PageDialogAnswer> answer;
    };
    // Sends the request and waits for its answer; DialogUnavailable when it could not be sent.
    Result<PageDialogAnswer> ask(PageDialogRequest request);
    PickerAnswer pick(DialogKind kind, const PickerDialog& dialog);

    Send send_;
    mutable std::mutex mutex_;
    std::condition_variable answered_;
    std::map<std::string, std::shared_ptr<Waiting>, std::less<>> open_;
    std::uint64_t next_id_ = 1;
};

}  // namespace vantarel::platform
