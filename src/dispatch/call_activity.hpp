#pragma once
// The end of every call, told to whoever watches for the program going idle (the idle memory release):
// a burst of calls is over once no call has ended for a while.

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

    void call_finished() const {
        const std::lock_guard lock(mutex_);
        if (listener_) listener_();
    }

private:
    mutable std::mutex mutex_;
    std::function<void()> listener_;
};

}  // namespace vantarel::dispatch
