// The idle memory release: once the calls of a burst have stopped, the memory the burst took is handed back.
// The allocator keeps what its threads freed for their next calls, and a burst on many pool threads at once
// leaves each thread's heap at its high-water mark for as long as the program runs. An open page polls
// (the device presence list every 5 s), so idle is a window with hardly any call, not one with none.

#include "app/background/tasks.hpp"

namespace vantarel::app::background {

namespace {

void idle_memory_release_loop(Clock& clock, const IdleMemoryReleaseInputs& in, Wakeup& calls) {
    std::uint64_t counted = in.activity->finished();
    for (;;) {
        // Nothing to watch while no call ends at all.
        if (!clock.wait(calls, std::nullopt)) return;
        bool busy = false;
        for (;;) {
            // The window's calls are counted, not waited for: a busy program wakes this task once a window.
            if (!clock.sleep_for(kMemoryReleaseWindow)) return;
            const std::uint64_t total = in.activity->finished();
            const std::uint64_t ended = total - counted;
            counted = total;
            if (ended > kIdleCallsAtMost) {
                busy = true;
                continue;
            }
            if (busy) in.release_memory(in.state);
            break;
        }
    }
}

}  // namespace

std::shared_ptr<TaskControl> start_idle_memory_release(const std::shared_ptr<Clock>& clock,
                                                       IdleMemoryReleaseInputs inputs) {
    auto calls = clock->make_wakeup();
    inputs.activity->on_call_finished([calls] { calls->notify(); });
    return clock->spawn("idle_memory_release",
                        [clock, in = std::move(inputs), calls] { idle_memory_release_loop(*clock, in, *calls); });
}

}  // namespace vantarel::app::background
