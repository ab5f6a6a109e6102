#include "dispatch/blocking_pool.hpp"

namespace vantarel::dispatch {

bool BlockingPool::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    // A stopped pool would keep the task unrun until it is destroyed, and its caller waiting with it.
    if (stopped_) return false;
    threads_.post(std::move(task));
    return true;
}

void BlockingPool::join() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    threads_.join();
}

}  // namespace vantarel::dispatch
