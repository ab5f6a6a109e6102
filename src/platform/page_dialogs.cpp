/*
 * Turns each dialog call into a JSON request to the page and holds the calling thread until an
 * answer arrives. The asking side registers a waiting entry under a fresh id, sends the request
 * and sleeps on a condition variable shared by the open dialogs. The answering side fills the
 * entry, takes it out of the map and wakes the sleepers. One mutex guards the map, the id counter
 * and the stored answers.
 */
#include "platform/page_dialogs.hpp"

namespace vantarel::platform {

VANTAREL_JSON_CODEC(PageFileFilter);
VANTAREL_JSON_CODEC(PageDialogRequest);

namespace {

std::string level_name(MessageLevel level) {
    switch (level) {
    case MessageLevel::Warning: return "warning";
    case MessageLevel::Error: return "error";
    // Info, like a value outside the enum, leaves the switch and gets the plain level.
    case MessageLevel::Info: break;
    }
    return "info";
}

std::string buttons_name(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::OkCancel: return "OkCancel";
    case MessageButtons::YesNo: return "YesNo";
    case MessageButtons::YesNoCancel: return "YesNoCancel";
    case MessageButtons::Ok: break;
    }
    return "Ok";
}

}  // namespace

Result<PageDialogAnswer> PageDialogs::ask(PageDialogRequest request) {
    // Ownership is shared because the answering thread erases the map entry while this thread
    // still has to read the answer from it.
    auto waiting = std::make_shared<Waiting>(Waiting{request.kind, std::nullopt});
    {
        std::lock_guard lock(mutex_);
        request.id = "dialog-" + std::to_string(next_id_++);
        // The entry must be in the map before the request is sent, or a quick answer would find no
        // open dialog.
        open_.emplace(request.id, waiting);
    }
    const std::string id = request.id;
    // Sent outside the lock: the answer may come back before the send returns.
    if (!send_(json::to_compact(request))) {
        std::lock_guard lock(mutex_);
        open_.erase(id);
        return fail(ErrorKind::DialogUnavailable);
    }
    std::unique_lock lock(mutex_);
    // The condition covers an answer stored before the wait began, and wake-ups meant for another
    // dialog. There is no time limit.
    answered_.wait(lock, [&] { return waiting->answer.has_value(); });
    return std::move(*waiting->answer);
}

Result<DialogAnswer> PageDialogs::message(const MessageDialog& dialog) {
    PageDialogRequest request;
    request.kind = DialogKind::Message;
    request.title = dialog.title;
    request.text = dialog.text;
    request.level = level_name(dialog.level);
    request.buttons = buttons_name(dialog.buttons);
    request.ok_label = dialog.ok_label;
    request.cancel_label = dialog.cancel_label;
    request.copy_text = dialog.copied_text;
    const PageDialogAnswer answer = VANTAREL_TRY(ask(std::move(request)));
    // An answer without a button, such as the empty one stored by page_gone, reads as cancelled.
    return answer.button.value_or(DialogAnswer::Cancelled);
}

bool PageDialogs::confirm(const std::string& title, const std::string& text) {
    const auto answer = message({title, text, MessageLevel::Info, MessageButtons::OkCancel, {}, {}, {}});
    return answer && *answer == DialogAnswer::Ok;
}

PickerAnswer PageDialogs::pick(DialogKind kind, const PickerDialog& dialog) {
    PageDialogRequest request;
    request.kind = kind;
    request.title = dialog.title;
    if (dialog.start_folder) request.start_folder = dialog.start_folder->string();
    for (const FileFilter& filter : dialog.filters) request.filters.push_back({filter.name, filter.extensions});
    request.suggested_name = dialog.suggested_name;
    PageDialogAnswer answer = VANTAREL_TRY(ask(std::move(request)));
    return std::move(answer.path);
}

PickerAnswer PageDialogs::pick_folder(const PickerDialog& dialog) { return pick(DialogKind::PickFolder, dialog); }
PickerAnswer PageDialogs::pick_file(const PickerDialog& dialog) { return pick(DialogKind::PickFile, dialog); }
PickerAnswer PageDialogs::pick_save_file(const PickerDialog& dialog) { return pick(DialogKind::PickSaveFile, dialog); }

Result<void> PageDialogs::answer_page_dialog(std::string_view id, PageDialogAnswer answer) {
    std::lock_guard lock(mutex_);
    const auto found = open_.find(id);
    if (found == open_.end()) return fail(ErrorKind::DialogNotOpen);
    const bool is_message = found->second->kind == DialogKind::Message || found->second->kind == DialogKind::Confirm;
    // An answer with neither path nor button passes for both sorts of dialog and means cancelled.
    if ((is_message && answer.path) || (!is_message && answer.button)) return fail(ErrorKind::DialogNotOpen);
    found->second->answer = std::move(answer);
    open_.erase(found);
    // Waking just one thread could pick the waiter of another dialog, which would sleep again and
    // leave the answered one waiting.
    answered_.notify_all();
    return {};
}

void PageDialogs::page_gone() {
    std::lock_guard lock(mutex_);
    for (auto& [id, waiting] : open_) waiting->answer = PageDialogAnswer{};
    open_.clear();
    answered_.notify_all();
}

std::size_t PageDialogs::open_count() const {
    std::lock_guard lock(mutex_);
    return open_.size();
}

}  // namespace vantarel::platform
