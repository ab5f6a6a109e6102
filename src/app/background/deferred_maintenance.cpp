// The deferred start-up maintenance: the slow portable-workspace work that must not delay the first
// picture. It runs once the interface has received its first world state, and always ends by telling
// the synchronisation tasks that they may begin.

#include <string>

#include "app/background/task_support.hpp"
#include "app/background/tasks.hpp"
#include "diagnostics/service.hpp"
#include "storage/sync_state/sync_state.hpp"

namespace vantarel::app::background {

namespace {

constexpr std::string_view kStartContext = "application_start.deferred_maintenance";
constexpr std::string_view kReadyContext = "application_start.deferred_maintenance_ready";

// An outcome, or nothing when the task was asked to stop on the way.
template <class T>
using Interruptible = std::optional<Result<T>>;

// True when the repair ran to completion now, false when it had been completed before.
Interruptible<bool> run_logical_identity_repair(Clock& clock, const DeferredMaintenanceInputs& in) {
    {
        auto access = take_shared_access(clock, *in.local_access);
        if (!access) return std::nullopt;
        PortableSyncLocks locks(in.state);
        if (!in.state.workspace_layout) return Result<bool>(Unexpected(CoreError(ErrorKind::WorkspaceUnavailable)));
        auto recorded = storage::logical_identity_repair_recorded(*in.state.database);
        if (!recorded) return Result<bool>(Unexpected(std::move(recorded).error()));
        if (*recorded) return Result<bool>(false);
    }
    // Batches hold nothing between them, so commands and an internet-world load are not kept waiting
    // for the whole repair.
    LogicalIdentityRepairProgress progress;
    for (;;) {
        Result<bool> batch = false;
        {
            auto access = take_shared_access(clock, *in.local_access);
            if (!access) return std::nullopt;
            PortableSyncLocks locks(in.state);
            if (!in.state.workspace_layout) return Result<bool>(Unexpected(CoreError(ErrorKind::WorkspaceUnavailable)));
            batch = in.services.repair_portable_logical_identities(*in.state.database, *in.state.workspace_layout,
                                                                   progress);
        }
        if (!batch) return Result<bool>(Unexpected(std::move(batch).error()));
        if (*batch) return Result<bool>(true);
        if (!clock.sleep_for(kRepairBatchPause)) return std::nullopt;
    }
}

Interruptible<void> ensure_workspace_layout_step(Clock& clock, const DeferredMaintenanceInputs& in) {
    auto access = take_shared_access(clock, *in.local_access);
    if (!access) return std::nullopt;
    return in.services.ensure_v157_workspace_migration(in.state);
}

Interruptible<void> synchronize_and_checkpoint(Clock& clock, const DeferredMaintenanceInputs& in) {
    auto access = take_shared_access(clock, *in.local_access);
    if (!access) return std::nullopt;
    return use_cases::synchronize_then_checkpoint(in.state, in.services.synchronize_workspace,
                                                  in.services.checkpoint_portable_workspace);
}

// The maintenance body: whether the repair completed in this run, or the first failure.
Interruptible<bool> run_maintenance_body(Clock& clock, const DeferredMaintenanceInputs& in) {
    if (in.database_existed) {
        auto repaired = run_logical_identity_repair(clock, in);
        if (!repaired || !*repaired) return repaired;
        auto stepped = ensure_workspace_layout_step(clock, in);
        if (!stepped) return std::nullopt;
        if (!*stepped) return Result<bool>(Unexpected(std::move(*stepped).error()));
        return repaired;
    }
    if (in.database_relocated) {
        auto synced = synchronize_and_checkpoint(clock, in);
        if (!synced) return std::nullopt;
        if (!*synced) return Result<bool>(Unexpected(std::move(*synced).error()));
    }
    return Result<bool>(false);
}

void deferred_startup_maintenance(Clock& clock, const DeferredMaintenanceInputs& in) {
    if (!clock.park_until_true([&] { return in.world_load->delivered(); })) return;
    const TimePoint started = clock.now();
    diagnostics::record_info_event(
        kStartContext, "Deferred portable workspace maintenance started after the first world state was delivered.");

    auto outcome = run_maintenance_body(clock, in);
    if (!outcome) return;
    if (*outcome) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - started);
        diagnostics::record_info_event(
            kReadyContext, "Deferred portable workspace maintenance completed; automatic synchronization may continue.",
            "elapsed_ms=" + std::to_string(elapsed.count()) +
                "; logical_identity_repair=" + (**outcome ? "completed" : "already_complete"));
    } else {
        diagnostics::record_error_event(kStartContext, outcome->error());
    }
    in.world_load->finish_maintenance();
}

}  // namespace

std::shared_ptr<TaskControl> start_deferred_startup_maintenance(const std::shared_ptr<Clock>& clock,
                                                                DeferredMaintenanceInputs inputs) {
    return clock->spawn("deferred_startup_maintenance",
                        [clock, in = std::move(inputs)] { deferred_startup_maintenance(*clock, in); });
}

}  // namespace vantarel::app::background
