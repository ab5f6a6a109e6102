#pragma once
// How a failed start ends: one blocking error dialog that names the step that failed, then the
// unrecoverable failure that ends the process with exit status 101 (recorded in the diagnostics log
// when the log already exists).

#include <functional>
#include <string>
#include <string_view>

#include "platform/dialogs.hpp"

namespace vantarel::app {

inline constexpr std::string_view kStartupFailureTitle = "Vantarel could not start";

// One message per fatal step of the set-up, in step order.
inline constexpr std::string_view kDataDirLocateFailed =
    "Vantarel could not locate its local data directory. The application will close.";
inline constexpr std::string_view kDataDirPrepareFailed =
    "Vantarel could not prepare its local data directory. The application will close.";
inline constexpr std::string_view kDocumentsLocateFailed =
    "Vantarel could not locate your Documents directory. The application will close.";
inline constexpr std::string_view kWorkspaceOpenFailed =
    "Vantarel could not open or migrate its workspace. Existing files and the previous database were left intact.";
inline constexpr std::string_view kDatabaseOpenFailed =
    "Vantarel could not open its local database. The application will close; your existing files were not changed.";
inline constexpr std::string_view kNativeIntegrationFailed =
    "Vantarel could not start its desktop integration. The application will close.";

// Shows the start-up failure dialog (error icon, one OK button, no owner window) and returns once the
// user has dismissed it, however that was done. Its title and message go to the error output as well.
void show_startup_failure_dialog(platform::Dialogs& dialogs, std::string_view message);

// "Failed to setup app: error encountered during setup hook: " followed by the step's error text.
std::string setup_failure_text(std::string_view error_text);

// What ends the process after a failed set-up: the exit status and the failure text. The default raises
// the unrecoverable failure, so the failure recorder sees it and the process ends with status 101; it
// does not return.
using ProcessEnd = std::function<void(int exit_status, const std::string& failure_text)>;
ProcessEnd unrecoverable_process_end();

}  // namespace vantarel::app
