// The idle memory release: once calls have stopped for a while after a burst, the memory the burst took is
// handed back. The allocator keeps what its threads freed for their next calls, and a burst on many pool
// threads at once leaves each thread's heap at its high-water mark for as long as the program runs.

#include "app/background/tasks.hpp"

namespace vantarel::app::background {

namespace {

void idle_memory_release_loop(Clock& clock, const IdleMemoryReleaseInputs& in, const std::shared_ptr<Wakeup>& calls) {
    for (;;) {
        // Nothing to give back before a call has ended since the last release.
        if (!clock.wait(*calls, std::nullopt)) return;
        TimePoint quiet_until = clock.now() + kIdleBeforeMemoryRelease;
        for (;;) {
            if (!clock.wait(*calls, quiet_until)) return;
            if (clock.now() >= quiet_until) break;
            quiet_until = clock.now() + kIdleBeforeMemoryRelease;  // a call ended: the burst goes on
        }
        in.release_memory(in.state);
    }
}

}  // namespace

std::shared_ptr<TaskControl> start_idle_memory_release(const std::shared_ptr<Clock>& clock,
                                                       IdleMemoryReleaseInputs inputs) {
    auto calls = clock->make_wakeup();
    inputs.activity->on_call_finished([calls] { calls->notify(); });
    return clock->spawn("idle_memory_release", [clock, in = std::move(inputs), calls] {
        idle_memory_release_loop(*clock, in, calls);
    });
}

}  // namespace vantarel::app::background
