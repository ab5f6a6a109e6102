// The workspace synchronisation loop: a portable pass shortly after other devices' files changed in
// the metadata folder (debounced, so a burst of change files is one pass) and otherwise once a minute;
// the interface hears of a pass only when the status it shows changed or changes were applied.

#include "app/background/interval.hpp"
#include "app/background/task_support.hpp"
#include "app/background/tasks.hpp"
#include "diagnostics/service.hpp"
#include "json/codec.hpp"

namespace vantarel::app::background {

namespace {

constexpr std::string_view kSyncContext = "portable_workspace.background";

// Delivers a pass's result, under the status cell's lock; a failed emission keeps what was last delivered,
// so the next pass tries again.
void deliver(const WorkspaceSyncInputs& in, const records::PortableSyncResultDto& result,
             std::optional<std::string> failure) {
    if (in.host->emit(kWorkspaceSyncEvent, json::to_compact(result))) {
        in.last_status->status = result.workspace;
        in.last_status->failure = std::move(failure);
        in.last_status->undelivered.delivered();
    } else {
        in.last_status->undelivered.failed();
    }
}

// A failed pass (a full workspace disk, a folder gone): logged, and the interface told the status it left
// and the error, once per cause; the timer's next pass tries again.
void report_failed_pass(const WorkspaceSyncInputs& in, const CoreError& error) {
    const records::CommandError record = error.record();
    std::string cause = error.log_text() + "\n" + record.message;
    std::lock_guard cell(in.last_status->mutex);
    if (in.last_status->failure == cause) return;
    diagnostics::record_error_event(kSyncContext, error);
    auto left = in.services.read_workspace_status
                    ? in.services.read_workspace_status(in.state)
                    : Result<records::WorkspaceSyncStatusDto>(fail(ErrorKind::WorkspaceUnavailable));
    if (!left) {
        // Nothing to show beside the error; it is not logged again while it lasts.
        in.last_status->failure = std::move(cause);
        return;
    }
    records::PortableSyncResultDto result;
    result.workspace = std::move(*left);
    result.failure = record;
    deliver(in, result, std::move(cause));
}

// One pass; false when the task was asked to stop before it could begin.
bool workspace_sync_pass(Clock& clock, const WorkspaceSyncInputs& in) {
    auto access = take_shared_access(clock, *in.local_access);
    if (!access) return false;
    auto result = [&]() -> Result<records::PortableSyncResultDto> {
        PortableSyncLocks locks(in.state);
        return in.services.synchronize_workspace(in.state);
    }();
    if (!result) {
        report_failed_pass(in, result.error());
        return true;
    }

    std::lock_guard cell(in.last_status->mutex);
    // After a reported failure the interface hears of the pass that got through, whatever its status.
    const bool status_changed = !in.last_status->status || !(*in.last_status->status == result->workspace) ||
                                in.last_status->failure.has_value();
    if (!status_changed && result->applied_operations == 0) {
        in.last_status->status = result->workspace;
        return true;
    }
    deliver(in, *result, std::nullopt);
    return true;
}

// A yes-or-no question to the services; no without the service, and a failing answer is logged and
// counts as no.
bool asked(const WorkspaceSyncInputs& in, const std::function<Result<bool>(const storage::LocalState&)>& question) {
    if (!question) return false;
    auto answer = question(in.state);
    if (!answer) {
        diagnostics::record_error_event(kSyncContext, answer.error());
        return false;
    }
    return *answer;
}

// Changes left unpublished by the last run (a failed publication, a stop before the next pass) go out
// with a pass at the start rather than at the first expiry of the timer.
bool has_unpublished_changes(const WorkspaceSyncInputs& in) { return asked(in, in.services.has_unpublished_changes); }

// Passes begin with the program, before any world is opened: edits made on the world picker go out and
// the status is the truth from the start. Only a database whose identities still want their one-time
// repair waits for the deferred maintenance that makes it.
bool repair_recorded(const WorkspaceSyncInputs& in) { return asked(in, in.services.logical_identity_repair_recorded); }

void background_sync_loop(Clock& clock, WorkspaceSyncInputs& in) {
    if (!repair_recorded(in) && !clock.park_until_true([&] { return in.world_load->maintenance_finished(); })) return;

    auto wakeup = clock.make_wakeup();
    in.changes.attach(wakeup);
    bool signal_open = true;
    std::optional<TimePoint> deadline;
    if (in.changes.take() != 0 || has_unpublished_changes(in)) deadline = clock.now() + kWorkspaceSyncDebounce;
    IntervalTimer timer(clock.now() + kWorkspaceSyncPeriod, kWorkspaceSyncPeriod);

    // A request that arrived since the last look (a request during a pass leads to one more pass).
    auto take_sync_request = [&] {
        switch (in.changes.check()) {
        case WorkspaceChangeReceiver::Check::Changed: in.changes.take(); return true;
        case WorkspaceChangeReceiver::Check::Closed: signal_open = false; return false;
        case WorkspaceChangeReceiver::Check::Unchanged: return false;
        }
        return false;
    };
    auto pass_then_rearm = [&] {
        if (!workspace_sync_pass(clock, in)) return false;
        timer.restart(clock.now());
        if (take_sync_request()) deadline = clock.now() + kWorkspaceSyncDebounce;
        return true;
    };

    // The sources are looked at in a fixed order: change requests, the debounce deadline, the timer.
    for (;;) {
        const TimePoint now = clock.now();
        if (signal_open) {
            const auto check = in.changes.check();
            if (check == WorkspaceChangeReceiver::Check::Changed) {
                in.changes.take();
                deadline = now + kWorkspaceSyncDebounce;  // each request postpones the pass
                continue;
            }
            if (check == WorkspaceChangeReceiver::Check::Closed) {
                signal_open = false;
                continue;
            }
        }
        if (deadline && now >= *deadline) {
            if (take_sync_request()) {
                deadline = now + kWorkspaceSyncDebounce;
                continue;
            }
            deadline.reset();
            if (!pass_then_rearm()) return;
            continue;
        }
        if (timer.expired(now)) {
            timer.consume(now);
            // With a pass pending the expiry changes nothing: the debounced pass runs soon.
            if (!deadline && !pass_then_rearm()) return;
            continue;
        }
        TimePoint until = timer.next_expiry();
        if (deadline && *deadline < until) until = *deadline;
        if (!clock.wait(*wakeup, until)) return;
    }
}

}  // namespace

std::shared_ptr<TaskControl> start_workspace_sync_loop(const std::shared_ptr<Clock>& clock,
                                                       WorkspaceSyncInputs inputs) {
    return clock->spawn("background_sync_loop",
                        [clock, in = std::move(inputs)]() mutable { background_sync_loop(*clock, in); });
}

}  // namespace vantarel::app::background
