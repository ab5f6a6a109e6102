// The world backup loop: every 300 s (a test build may shorten it), once the interface has been given a world, the
// active world is copied into the backup database (the snapshot itself skips unchanged worlds and prunes old backups).

#include "app/background/interval.hpp"
#include "app/background/task_support.hpp"
#include "app/background/tasks.hpp"
#include "diagnostics/service.hpp"
#include "storage/world_backup/world_backup.hpp"

namespace vantarel::app::background {

namespace {

constexpr std::string_view kBackupContext = "world_backup.background";

Result<void> back_up_active_world(const WorldBackupInputs& in, const std::filesystem::path& backup_database) {
    return storage::back_up_beside_writer(*in.state.database, backup_database, in.services.world_backup_snapshot);
}

void world_backup_loop(Clock& clock, const WorldBackupInputs& in) {
    auto wakeup = clock.make_wakeup();  // nothing but the timer wakes this task
    const Duration period = in.services.period_override.value_or(kWorldBackupPeriod);
    IntervalTimer timer(clock.now() + period, period);
    for (;;) {
        while (!timer.expired(clock.now())) {
            if (!clock.wait(*wakeup, timer.next_expiry())) return;
        }
        timer.consume(clock.now());

        // No backup before the interface has been given a world.
        if (!in.world_load->last_world()) continue;
        auto access = take_shared_access(clock, *in.local_access);
        if (!access) return;
        // Automatic backups have been unavailable since start-up: nothing to do, nothing to log.
        if (!in.state.backup_database_path) continue;
        auto outcome = back_up_active_world(in, *in.state.backup_database_path);
        if (!outcome) diagnostics::record_error_event(kBackupContext, outcome.error());
    }
}

}  // namespace

std::shared_ptr<TaskControl> start_world_backup_loop(const std::shared_ptr<Clock>& clock, WorldBackupInputs inputs) {
    return clock->spawn("world_backup_loop", [clock, in = std::move(inputs)] { world_backup_loop(*clock, in); });
}

}  // namespace vantarel::app::background
