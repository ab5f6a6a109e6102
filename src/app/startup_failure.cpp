#include "app/startup_failure.hpp"

#include <iostream>

#include "error/fatal.hpp"

namespace vantarel::app {

void show_startup_failure_dialog(platform::Dialogs& dialogs, std::string_view message) {
    platform::MessageDialog dialog;
    dialog.title = std::string(kStartupFailureTitle);
    dialog.text = std::string(message);
    dialog.level = platform::MessageLevel::Error;
    dialog.buttons = platform::MessageButtons::Ok;
    // Also where no window can show it (the loopback host without a page): the failed start is told,
    // never just ended.
    std::cerr << kStartupFailureTitle << ": " << message << '\n' << std::flush;
    // Which button ended the dialog does not matter: the start has failed either way.
    (void)dialogs.message(dialog);
}

std::string setup_failure_text(std::string_view error_text) {
    std::string text = "Failed to setup app: error encountered during setup hook: ";
    text += error_text;
    return text;
}

ProcessEnd unrecoverable_process_end() {
    return [](int, const std::string& failure_text) { raise_failure(FailureInfo{failure_text, {}, 0, 0}); };
}

}  // namespace vantarel::app
