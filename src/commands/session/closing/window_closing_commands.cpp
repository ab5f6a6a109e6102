#include "commands/session/closing/window_closing_commands.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "diagnostics/service.hpp"
#include "dispatch/command_answers.hpp"
#include "native/program_portals.hpp"
#include "native/terminals/terminal_registry.hpp"
#include "portable/device_presence.hpp"
#include "storage/preferences/preferences.hpp"
#include "storage/world_backup/world_backup.hpp"
#include "use_cases/session_publication.hpp"
#include "use_cases/sync_and_checkpoint.hpp"

namespace vantarel::commands {
namespace {

constexpr std::string_view kPublishContext = "workspace_session.portable_publish_on_close";
constexpr std::string_view kSyncContext = "portable_workspace.application_close_sync_and_checkpoint";
constexpr std::string_view kBackupContext = "world_backup.application_close";
constexpr std::string_view kPresenceContext = "device_presence.application_close";

using Clock = std::chrono::steady_clock;

// Where the workspace steps have got to. The window's side waits on it until the deadline; a step that
// is still running then is logged there, and the steps' side stops after it without logging it again.
struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    std::string_view running;  // the context of the step under way
    bool finished = false;
    bool abandoned = false;

    // False once the deadline has passed: the step is not started.
    bool start(std::string_view context) {
        std::lock_guard lock(mutex);
        if (abandoned) return false;
        running = context;
        return true;
    }
    void log(std::string_view context, const Result<void>& outcome) {
        std::lock_guard lock(mutex);
        if (!outcome && !abandoned) diagnostics::record_error_event(context, outcome.error());
    }
    bool given_up() {
        std::lock_guard lock(mutex);
        return abandoned;
    }
    void finish() {
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        changed.notify_all();
    }
};

Result<void> back_up_active_world(const storage::LocalState& state, const dispatch::WindowClosingServices& services) {
    if (!services.world_backup_snapshot) return fail(ErrorKind::CommandUnavailable);
    return storage::back_up_beside_writer(*state.database, *state.backup_database_path, services.world_backup_snapshot);
}

// The workspace steps: publication, synchronisation with checkpoint, backup; then the permit goes.
void run_workspace_steps(const std::shared_ptr<storage::LocalState>& state,
                         const std::shared_ptr<const dispatch::WindowClosingServices>& services,
                         dispatch::LocalAccessHold permit, const std::shared_ptr<Progress>& progress) {
    if (progress->start(kPublishContext)) {
        auto world = storage::resolve_active_room_id(*state->database);
        if (!world)
            progress->log(kPublishContext, Unexpected(std::move(world).error()));
        else
            progress->log(kPublishContext, use_cases::publish_workspace_session_snapshot(*state, *world));
    }
    // The routine of the start-up maintenance; a synchronisation that outlived the deadline is not
    // followed by a checkpoint.
    if (progress->start(kSyncContext))
        progress->log(kSyncContext, use_cases::synchronize_then_checkpoint(*state, services->synchronize_workspace,
                                                                           services->checkpoint_portable_workspace,
                                                                           [&] { return !progress->given_up(); }));
    if (state->backup_database_path && progress->start(kBackupContext))
        progress->log(kBackupContext, back_up_active_world(*state, *services));
    permit.reset();
    progress->finish();
}

// Waits for the workspace steps until the deadline; a step still running then is logged once under
// its context and left to end on its own (its transactions and renames keep an exit mid-step safe).
void await_workspace_steps(Progress& progress, Clock::time_point deadline, std::chrono::milliseconds limit) {
    std::unique_lock lock(progress.mutex);
    if (progress.changed.wait_until(lock, deadline, [&] { return progress.finished; })) return;
    progress.abandoned = true;
    diagnostics::record_error_message(progress.running,
                                      "A closing step did not finish in time; the window closes without it.",
                                      "deadline_ms=" + std::to_string(limit.count()));
}

// The threads running workspace steps, joined by the program before its state goes: a step thread
// still at work, or only releasing the state it holds, must not outlive what it uses.
struct StepThreads {
    std::mutex mutex;
    std::vector<std::thread> threads;
};

StepThreads& step_threads() {
    static StepThreads* const threads = new StepThreads;
    return *threads;
}

// Without registered services the backup still runs; the synchronisation is not there to run.
std::shared_ptr<const dispatch::WindowClosingServices> closing_services(const dispatch::StateRegistry& states) {
    if (states.closing) return states.closing;
    auto services = std::make_shared<dispatch::WindowClosingServices>();
    services->world_backup_snapshot = [](storage::Connection& connection) -> Result<void> {
        auto written = storage::world_backup_snapshot(connection);
        if (!written) return Unexpected(std::move(written).error());
        return {};
    };
    return services;
}

}  // namespace

Outcome close_application_window(CommandCall& call) {
    const dispatch::StateRegistry& states = call.states();
    const std::shared_ptr<storage::LocalState> state = states.local_state;

    states.terminals->stop_all_sessions();
    states.native_app_portals->close_all_sessions();

    // No world shown yet, an internet world, or trusted maintenance holding local access: the workspace
    // is left as it is.
    std::optional<dispatch::LocalAccessHold> permit;
    if (states.world_load->last_world() && !dispatch::internet_world_active(*states.remote_world))
        permit = states.local_access->try_shared();
    if (permit) {
        auto services = closing_services(states);
        const auto limit = services->deadline;
        const Clock::time_point deadline = Clock::now() + limit;
        auto progress = std::make_shared<Progress>();
        {
            std::lock_guard lock(step_threads().mutex);
            step_threads().threads.emplace_back(run_workspace_steps, state, services, std::move(*permit), progress);
        }
        permit.reset();
        await_workspace_steps(*progress, deadline, limit);
    }

    Result<void> offline = state->workspace_layout
                               ? portable::mark_device_presence_offline(*state->workspace_layout, state->run_id)
                               : Result<void>(fail(ErrorKind::WorkspaceUnavailable));
    if (!offline) diagnostics::record_error_event(kPresenceContext, offline.error());

    if (auto destroyed = call.host().destroy_main_window(); !destroyed)
        return Unexpected(dispatch::Failure::text(std::move(destroyed).error()));
    return std::string(dispatch::kNoResult);
}

void await_window_closing_steps() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(step_threads().mutex);
        threads.swap(step_threads().threads);
    }
    for (std::thread& thread : threads) thread.join();
}

}  // namespace vantarel::commands
