// The managed-root synchronisation task: brings the database's mirror of the workspace folder up to date
// after changes made outside the application. A full scan at once and every 900 s, and whenever the
// watcher cannot say what changed; otherwise the reported paths, gathered for 200 ms so that a burst of
// notifications is one scan.

#include <algorithm>
#include <random>

#include "app/background/interval.hpp"
#include "app/background/task_support.hpp"
#include "app/background/tasks.hpp"
#include "diagnostics/service.hpp"
#include "json/codec.hpp"

namespace vantarel::app::background {

namespace {

constexpr std::string_view kScanContext = "managed_sync.background";
constexpr std::string_view kEmitContext = "managed_sync.emit";
constexpr std::string_view kEmitFailure = "The managed-root update could not be delivered to the interface.";

// What the next scan covers.
struct ScanRequest {
    bool full = true;  // the first scan after start is always a full scan
    std::vector<std::filesystem::path> paths;

    void request_full() {
        full = true;
        paths.clear();
    }
    void absorb(ManagedPathBatch batch, bool tidy) {
        if (batch.rescan) full = true;
        paths.insert(paths.end(), std::make_move_iterator(batch.paths.begin()),
                     std::make_move_iterator(batch.paths.end()));
        if (tidy && paths.size() >= 2) {
            std::sort(paths.begin(), paths.end());  // component by component
            paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
        }
        if (paths.size() > kMaxPathsPerScan) request_full();
    }
};

bool changed_anything(const records::ManagedSyncResultDto& result) {
    return result.created_objects > 0 || result.preserved_objects > 0 || result.new_nested_items > 0 ||
           !result.boxes.empty() || !result.removed_box_ids.empty() || !result.removed_wall_poster_ids.empty();
}

enum class Source { Rescan, Timer, Batch };

class ManagedSyncLoop {
public:
    ManagedSyncLoop(Clock& clock, ManagedSyncInputs& in)
        : clock_(clock), in_(in), timer_(clock.now(), kManagedFullScanPeriod), random_(std::random_device{}()) {}

    void run() {
        auto wakeup = clock_.make_wakeup();
        in_.paths.queue().attach(wakeup);
        in_.rescan->attach(wakeup);
        for (;;) {
            if (!gather(*wakeup)) return;
            if (!scan()) return;
        }
    }

private:
    // Waits for the first ready source; when several are ready, one is picked at random so that none
    // has priority. False when the task was asked to stop.
    bool gather(Wakeup& wakeup) {
        for (;;) {
            PathBatchQueue& queue = in_.paths.queue();
            if (queue_open_ && queue.drained_and_closed()) queue_open_ = false;  // no watcher: leave it out

            Source ready[3];
            std::size_t count = 0;
            if (in_.rescan->has_permit()) ready[count++] = Source::Rescan;
            if (timer_.expired(clock_.now())) ready[count++] = Source::Timer;
            if (queue_open_ && queue.size() > 0) ready[count++] = Source::Batch;
            if (count == 0) {
                if (!clock_.wait(wakeup, timer_.next_expiry())) return false;
                continue;
            }
            switch (ready[std::uniform_int_distribution<std::size_t>(0, count - 1)(random_)]) {
            case Source::Rescan:
                in_.rescan->try_take();
                next_.request_full();
                return true;
            case Source::Timer:
                timer_.consume(clock_.now());
                next_.request_full();
                return true;
            case Source::Batch:
                if (auto batch = queue.try_take()) next_.absorb(std::move(*batch), true);
                // Batches arriving meanwhile stay in the queue and are taken below, in their order.
                if (!clock_.sleep_for(kManagedBatchGathering)) return false;
                while (auto batch = queue.try_take()) next_.absorb(std::move(*batch), false);
                return true;
            }
        }
    }

    // The scan and its continuations, under one shared hold of the gate. False when asked to stop.
    bool scan() {
        auto access = take_shared_access(clock_, *in_.local_access);
        if (!access) return false;
        ScanRequest taken = std::exchange(next_, ScanRequest{false, {}});

        auto result = taken.full ? in_.services.scan_managed_root(in_.state, true)
                                 : in_.services.apply_managed_path_changes(in_.state, taken.paths);
        for (;;) {
            if (!result) {
                diagnostics::record_error_event(kScanContext, result.error());
                return true;
            }
            if (changed_anything(*result)) {
                if (in_.host->emit(kManagedSyncEvent, json::to_compact(*result))) {
                    undelivered_.delivered();
                } else {
                    undelivered_.failed();
                }
            }
            if (!result->has_more) return true;
            if (!clock_.sleep_for(kManagedContinuationPause)) return false;
            // A full scan goes on as a full scan, so that the call emptying its queue closes the
            // generation; a path scan goes on with the same list.
            result = taken.full ? in_.services.scan_managed_root(in_.state, false)
                                : in_.services.apply_managed_path_changes(in_.state, taken.paths);
        }
    }

    Clock& clock_;
    ManagedSyncInputs& in_;
    UndeliveredEvents undelivered_{kEmitContext, kEmitFailure};
    IntervalTimer timer_;
    std::minstd_rand random_;
    ScanRequest next_;
    bool queue_open_ = true;
};

}  // namespace

std::shared_ptr<TaskControl> start_managed_sync_loop(const std::shared_ptr<Clock>& clock, ManagedSyncInputs inputs) {
    // The task owns the watcher (inside its inputs) for as long as it runs.
    auto in = std::make_shared<ManagedSyncInputs>(std::move(inputs));
    return clock->spawn("managed_sync_emitter", [clock, in] {
        if (!clock->park_until_true([&] { return in->world_load->maintenance_finished(); })) return;
        ManagedSyncLoop(*clock, *in).run();
    });
}

}  // namespace vantarel::app::background
