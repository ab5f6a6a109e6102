#pragma once
// The ordered start-up of the core, run once on the main thread after the main window exists and before
// any command is delivered. Each step is a replaceable function, so the order and every failure can be
// exercised without a real data directory, workspace or database; default_setup_steps() gives the real
// ones.
//
// Steps, strictly in this order (the first fatal failure shows its dialog and ends the start):
//   1 locate the local data directory        6 INFO "application_start"
//   2 create it                               7 INFO "storage.active_layout"
//   3 locate the Documents directory          8 storage start-up (and, for a new database, the one-time
//   4 open the workspace                        workspace step, which is not fatal)
//   5 start the diagnostics log               9 INFO "application_start.storage_ready"
//                                            10 start-up wiring (never fatal)
//                                            11 native drop bridge
// Failures of steps 1 to 4 happen before the log exists: they are shown, not recorded.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/startup_failure.hpp"
#include "diagnostics/service.hpp"
#include "error/io_error.hpp"
#include "error/result.hpp"
#include "platform/dialogs.hpp"
#include "platform/known_folders.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::app {

// What the wiring step receives from the steps before it.
struct StartupInputs {
    std::shared_ptr<diagnostics::DiagnosticsService> diagnostics;
    std::filesystem::path local_data_dir;
    storage::WorkspaceLayout layout;
    storage::LocalState state;
    bool database_existed = false;
    bool database_relocated = false;
};

struct SetupSteps {
    std::function<platform::FolderResult<std::filesystem::path>()> locate_local_data_dir;
    std::function<Expected<void, IoError>(const std::filesystem::path&)> create_local_data_dir;
    std::function<platform::FolderResult<std::filesystem::path>()> locate_documents_dir;
    std::function<Result<storage::WorkspaceLayout>(const std::filesystem::path& local_data_dir,
                                                   const std::filesystem::path& documents_dir)>
        open_workspace;
    // Creates the service, makes it the process-wide log (once per process) and installs the failure
    // recorder (once per process).
    std::function<std::shared_ptr<diagnostics::DiagnosticsService>(const std::filesystem::path& local_data_dir,
                                                                   const storage::WorkspaceLayout& layout)>
        start_diagnostics;
    // A path that cannot be inspected counts as absent.
    std::function<bool(const std::filesystem::path& database_path)> database_exists;
    // Waits for the storage start-up; the calling thread is blocked meanwhile.
    std::function<Result<storage::LocalState>(const storage::WorkspaceLayout&, bool database_existed)> start_storage;
    // The one-time workspace step that a newly created database needs.
    std::function<Result<void>(const storage::LocalState&)> migrate_new_workspace;
    std::function<void(StartupInputs inputs)> wire;
    // The shell's refusal text on failure.
    std::function<Expected<void, std::string>()> install_native_drop_bridge;
};

// The step functions that stay the same on every host. The caller adds the wiring and the drop bridge.
SetupSteps default_setup_steps(std::shared_ptr<platform::KnownFolders> folders);

// Runs the steps. On a fatal failure the dialog has been shown when this returns, and the error is the
// failing step's text (the system's error text, or the error's display form).
Expected<void, std::string> setup_application(const SetupSteps& steps, platform::Dialogs& dialogs);

// The set-up as the shell runs it: a failure ends the process through `end` (by default the
// unrecoverable failure with exit status 101); nothing of the core runs after that.
void run_setup_or_end(const SetupSteps& steps, platform::Dialogs& dialogs,
                      const ProcessEnd& end = unrecoverable_process_end());

}  // namespace vantarel::app
