#pragma once
// The end of every call, counted and told to whoever watches for the program going idle (the idle memory
// release): a burst of calls is over once hardly any call ends for a while.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace vantarel::dispatch {

class CallActivity {
public:
    // `listener` runs on the thread that ran each call, once its work is done and before its answer goes
    // out; it must be quick.
    // Replaces the previous listener.
    void on_call_finished(std::function<void()> listener) {
        const std::lock_guard lock(mutex_);
        listener_ = std::move(listener);
    }

    void call_finished() {
        finished_.fetch_add(1, std::memory_order_relaxed);
        const std::lock_guard lock(mutex_);
        if (listener_) listener_();
    }

    // The calls that have ended so far.
    std::uint64_t finished() const { return finished_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> finished_{0};
    mutable std::mutex mutex_;
    std::function<void()> listener_;
};

}  // namespace vantarel::dispatch
