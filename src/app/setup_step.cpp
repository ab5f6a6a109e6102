/*
 * Runs the start-up steps in their fixed order and turns a fatal failure into a dialog plus an
 * error text. The default step functions bind the real folders, workspace, log and storage;
 * setup_application calls them one after another, passing the data folder and the layout from step
 * to step. Until the log is started a failure can only be shown, and afterwards it is recorded
 * first and then shown. The wiring step takes over the log and the storage state, so later steps
 * report through the process-wide diagnostics functions.
 */
#include "app/setup_step.hpp"

#include <sys/stat.h>

#include <utility>

#include "app/background_services.hpp"
#include "app/leftover_temporaries.hpp"
#include "diagnostics/failure_recorder.hpp"
#include "error/fatal.hpp"
#include "platform/known_folders_linux.hpp"
#include "platform/temporary_notes.hpp"
#include "portable/workspace_registry.hpp"
#include "use_cases/storage_startup.hpp"

namespace vantarel::app {
namespace {

constexpr std::string_view kUnknownPath = "unknown path";

constexpr std::string_view kActiveLayoutMessage =
    "The active managed root and its reserved .vantarel metadata root were canonicalized and revalidated.";
constexpr std::string_view kStorageReadyMessage =
    "The local database is ready; large portable projection maintenance is deferred until after the first "
    "world state is delivered.";
constexpr std::string_view kLeftoverRemovedMessage = "A temporary file an earlier run left behind was removed.";
constexpr std::string_view kNativeDropMessage = "The native drop bridge could not be installed.";

std::string active_layout_details(const storage::WorkspaceLayout& layout) {
    return "workspace_id=" + layout.workspace_id +
           "; managed_root_role=active_workspace; metadata_relative=.vantarel; database_role=local_app_data_projection";
}

// Shows the step's dialog and gives the text the failed set-up carries.
Unexpected<std::string> fail(platform::Dialogs& dialogs, std::string_view message, std::string error_text) {
    show_startup_failure_dialog(dialogs, message);
    return Unexpected(std::move(error_text));
}

// Follows links: a link whose target is gone counts as absent, just like a path that was never
// there.
bool path_exists(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// Leaves `wire` and `install_native_drop_bridge` empty; setup_application tests these two and
// `migrate_new_workspace` before calling them. The other steps are called untested, and calling an
// empty std::function throws, so a replacement set has to fill them in. The folder functions hold
// `folders` by shared pointer, which keeps it alive as long as the steps are.
SetupSteps default_setup_steps(std::shared_ptr<platform::KnownFolders> folders) {
    SetupSteps steps;
    steps.locate_local_data_dir = [folders]() -> platform::FolderResult<std::filesystem::path> {
        // Locating and creating are separate steps with separate messages, so only locate here when the
        // folders can tell the two apart.
        if (auto* linux_folders = dynamic_cast<platform::LinuxKnownFolders*>(folders.get()))
            return linux_folders->locate_local_data_dir();
        return folders->local_data_dir();
    };
    steps.create_local_data_dir = [](const std::filesystem::path& dir) {
        return platform::create_private_directory(dir);
    };
    steps.locate_documents_dir = [folders] { return folders->documents_dir(); };
    steps.open_workspace = [](const std::filesystem::path& data_dir, const std::filesystem::path& documents_dir) {
        return portable::load_workspace_registry(data_dir, documents_dir);
    };
    // Needs the metadata root and device id of the opened workspace, which is why the log cannot
    // start before step 4.
    steps.start_diagnostics = [](const std::filesystem::path& data_dir, const storage::WorkspaceLayout& layout) {
        auto service = std::make_shared<diagnostics::DiagnosticsService>(
            data_dir, diagnostics::PortableLocation{layout.metadata_root, layout.device_id});
        diagnostics::set_process_diagnostics(service);
        diagnostics::install_failure_recorder();
        return service;
    };
    steps.database_exists = path_exists;
    steps.start_storage = [](const storage::WorkspaceLayout& layout, bool database_existed) {
        return use_cases::start_storage(layout, database_existed);
    };
    steps.migrate_new_workspace = &ensure_v157_workspace_migration;
    return steps;
}

Expected<void, std::string> setup_application(const SetupSteps& steps, platform::Dialogs& dialogs) {
    // 1-3: the two folders everything else lives in.
    auto data_dir = steps.locate_local_data_dir();
    // The reason for the failed lookup is not passed on: the error text is the fixed "unknown
    // path", here and for the Documents folder.
    if (!data_dir) return fail(dialogs, kDataDirLocateFailed, std::string(kUnknownPath));
    if (auto created = steps.create_local_data_dir(*data_dir); !created)
        return fail(dialogs, kDataDirPrepareFailed, created.error().display());
    auto documents_dir = steps.locate_documents_dir();
    if (!documents_dir) return fail(dialogs, kDocumentsLocateFailed, std::string(kUnknownPath));

    // 4: the workspace, before the log exists.
    auto workspace = steps.open_workspace(*data_dir, *documents_dir);
    if (!workspace) return fail(dialogs, kWorkspaceOpenFailed, workspace.error().log_text());
    const storage::WorkspaceLayout& layout = *workspace;

    // 5-7: from here on every failure reaches the log.
    std::shared_ptr<diagnostics::DiagnosticsService> log = steps.start_diagnostics(*data_dir, layout);
    // A step that answers no service does not stop the start: only the session record is skipped,
    // and the wiring then receives a null log.
    if (log) diagnostics::record_session_start(*log);
    diagnostics::record_info_event("storage.active_layout", kActiveLayoutMessage, active_layout_details(layout));
    // What a killed run left goes before this run makes temporaries of its own.
    for (const std::filesystem::path& removed : remove_leftover_temporaries(layout))
        diagnostics::record_info_event("application_start.leftover_removed", kLeftoverRemovedMessage,
                                       "path=" + removed.string());
    // Set after the removal, so that the notes read there are those of an earlier run and not of
    // this one.
    platform::set_temporary_notes_folder(temporary_notes_folder(*data_dir));

    // 8: the storage start-up; a new database also needs the one-time workspace step.
    const bool database_existed = steps.database_exists(layout.database_path);
    // `database_existed` has to be asked before this call: once storage has started, the file's
    // presence no longer tells a new database from an old one.
    auto state = steps.start_storage(layout, database_existed);
    // Runs for a new database whose storage start succeeded. A failure is recorded and the start
    // goes on; a failed storage start skips this and is handled just below.
    if (state && !database_existed && steps.migrate_new_workspace) {
        if (auto migrated = steps.migrate_new_workspace(*state); !migrated)
            diagnostics::record_error_event("portable_workspace.v157_migration", migrated.error());
    }
    if (!state) {
        diagnostics::record_error_event("application_start.storage", state.error());
        return fail(dialogs, kDatabaseOpenFailed, state.error().log_text());
    }

    // 9-10
    diagnostics::record_info_event("application_start.storage_ready", kStorageReadyMessage);
    if (steps.wire) {
        // `log` and `state` are moved from here and must not be used further down.
        steps.wire(StartupInputs{std::move(log), *data_dir, layout, std::move(state).value(), database_existed,
                                 workspace->migrated_legacy_database});
    }

    // 11: the state objects and background tasks above live on even when this fails.
    if (steps.install_native_drop_bridge) {
        // The last step that can fail the start. The error is recorded before the dialog opens,
        // because the dialog blocks until it is dismissed.
        if (auto bridge = steps.install_native_drop_bridge(); !bridge) {
            diagnostics::record_error_message("application_start.native_drop", kNativeDropMessage,
                                              "native_drop_error=" + bridge.error());
            return fail(dialogs, kNativeIntegrationFailed, bridge.error());
        }
    }
    return {};
}

void run_setup_or_end(const SetupSteps& steps, platform::Dialogs& dialogs, const ProcessEnd& end) {
    auto result = setup_application(steps, dialogs);
    // The default `end` does not return. With one that does, this function simply returns after a
    // failed set-up, and the caller goes on.
    if (!result) end(kFatalExitStatus, setup_failure_text(result.error()));
}

}  // namespace vantarel::app
