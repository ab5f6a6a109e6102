#pragma once
// The threads for file-system and archive work that may walk a whole tree, apart from the task pool so
// that a long walk never keeps a command waiting for a worker. A caller hands over one piece of work and
// waits for its result; work that ends without one (it threw, or the pool stopped before it ran) answers
// the failure the caller names.

#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <type_traits>

#include "dispatch/task_pool.hpp"
#include "error/result.hpp"

namespace vantarel::dispatch {

class BlockingPool {
public:
    explicit BlockingPool(std::size_t threads) : threads_(threads) {}
    ~BlockingPool() { join(); }  // waits for the work already started
    BlockingPool(const BlockingPool&) = delete;
    BlockingPool& operator=(const BlockingPool&) = delete;

    // Runs `work` (returning a Result) on a pool thread and waits for it; `no_result` when it gives none.
    template <class F>
    auto run(F&& work, ErrorKind no_result) -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        // Answers `no_result` when it is dropped without a value: work that threw, or was never run.
        struct Answer {
            std::promise<R> promise;
            ErrorKind no_result;
            bool given = false;
            void give(R value) {
                given = true;
                promise.set_value(std::move(value));
            }
            ~Answer() {
                if (!given) promise.set_value(R(fail(no_result)));
            }
        };
        auto answer = std::make_shared<Answer>();
        answer->no_result = no_result;
        std::future<R> result = answer->promise.get_future();
        if (!post([answer, work = std::forward<F>(work)]() mutable {
                try {
                    answer->give(work());
                } catch (...) {
                }
            }))
            return R(fail(no_result));
        answer.reset();
        return result.get();
    }

    // Lets the started work finish and stops the threads; later work answers its `no_result`.
    void join();

private:
    // False when the pool has stopped and `task` was dropped.
    bool post(std::function<void()> task);

    TaskPool threads_;
    std::mutex mutex_;
    bool stopped_ = false;
};

}  // namespace vantarel::dispatch
