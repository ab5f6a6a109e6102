#pragma once
// The worker threads that run task commands. Nobody waits for a task; its only output is its answer.

#include <cstddef>
#include <functional>
#include <memory>

namespace vantarel::dispatch {

class TaskPool {
public:
    explicit TaskPool(std::size_t threads);
    ~TaskPool();  // waits for the tasks already started
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    void post(std::function<void()> task);
    // Lets the started tasks finish and stops the threads; later posts are dropped.
    void join();

private:
    struct Threads;
    std::unique_ptr<Threads> threads_;
};

}  // namespace vantarel::dispatch
