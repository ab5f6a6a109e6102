#include "dispatch/blocking_pool.hpp"

#include <mutex>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

namespace vantarel::dispatch {

struct BlockingPool::Threads {
    explicit Threads(std::size_t count) : pool(count) {}
    boost::asio::thread_pool pool;
    std::mutex mutex;
    bool stopped = false;
};

BlockingPool::BlockingPool(std::size_t threads) : threads_(std::make_unique<Threads>(threads == 0 ? 1 : threads)) {}

BlockingPool::~BlockingPool() { join(); }

bool BlockingPool::post(std::function<void()> task) {
    std::lock_guard lock(threads_->mutex);
    // A stopped pool would keep the task unrun until it is destroyed, and its caller waiting with it.
    if (threads_->stopped) return false;
    boost::asio::post(threads_->pool, std::move(task));
    return true;
}

void BlockingPool::join() {
    {
        std::lock_guard lock(threads_->mutex);
        threads_->stopped = true;
    }
    threads_->pool.join();
}

}  // namespace vantarel::dispatch
