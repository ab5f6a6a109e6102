#include "dispatch/task_pool.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

namespace vantarel::dispatch {

struct TaskPool::Threads {
    explicit Threads(std::size_t count) : pool(count) {}
    boost::asio::thread_pool pool;
};

TaskPool::TaskPool(std::size_t threads) : threads_(std::make_unique<Threads>(threads == 0 ? 1 : threads)) {}

TaskPool::~TaskPool() { join(); }

void TaskPool::post(std::function<void()> task) { boost::asio::post(threads_->pool, std::move(task)); }

void TaskPool::join() { threads_->pool.join(); }

}  // namespace vantarel::dispatch
