#include "dispatch/task_pool.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vantarel::dispatch {
namespace {

using Clock = std::chrono::steady_clock;

// Threads that run tasks which have not yet held them for `kLongTask`. Most calls are short and come from
// a few network threads; keeping them on this many threads lets a busy pool go on with threads that are
// already awake, where waking an idle thread for each call would cost more than the call.
constexpr std::size_t kShortTaskThreads = 4;
// A task running this long holds its thread for long work (a key derivation, a wait for the database),
// and the next task gets a thread of its own.
constexpr auto kLongTask = std::chrono::milliseconds(1);

}  // namespace

// Tasks wait in a queue of our own in front of the pool's threads. A thread is woken for a waiting task
// only when no runner already woken will take it, and only while fewer than `kShortTaskThreads` runners
// are on short tasks; a runner takes tasks until the queue is empty, then sleeps at once. When that limit
// holds a task back, the clock thread looks again after `kLongTask`, by when the tasks ahead of it have
// ended or count as long. A task is handed over with one wake-up of a sleeping thread and nothing else: no
// runner stays awake polling for the next task, which would take a processor from the caller and the
// network thread that are to send it (and, where processors are free, spend one for nothing). Sleeping
// threads are woken last-in first: the one that slept last is the likeliest to find its processor, its
// caches and its stack where it left them.
struct TaskPool::Threads {
    // One sleeping thread's wake-up: the waker's one futex wake, the sleeper's one futex wait. (The standard
    // semaphore's acquire first spins with sched_yield, which on a loaded machine hands the processor round for
    // nothing on every call.)
    class Wakeup {
    public:
        void release() {
            {
                std::lock_guard guard(mutex_);
                woken_ = true;
            }
            cv_.notify_one();
        }
        void acquire() {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return woken_; });
            woken_ = false;
        }

    private:
        std::mutex mutex_;
        std::condition_variable cv_;
        bool woken_ = false;
    };

    // One pool thread: woken by the thread that takes it off the idle stack, to run or to leave.
    struct Worker {
        Wakeup wake;
        bool leave = false;  // set under the lock before `wake` is released
        std::thread thread;
    };

    explicit Threads(std::size_t count) : running_since(count), workers(count) {
        idle.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            workers[i] = std::make_unique<Worker>();
            workers[i]->thread = std::thread([this, i] { serve(i); });
        }
        clock_thread = std::thread([this] { keep_time(); });
    }

    void post(std::function<void()> task) {
        std::unique_lock lock(mutex);
        if (stopped) return;
        queued.push_back(std::move(task));
        wake_runners(lock);
    }

    // Starts as many runners as the queue needs and the limit allows; called with `lock` held, and
    // releases it.
    void wake_runners(std::unique_lock<std::mutex>& lock) {
        const std::size_t covered = runners_not_started;
        if (queued.size() <= covered) return lock.unlock();
        const auto now = Clock::now();
        std::size_t on_short_tasks = covered;
        for (const auto& since : running_since)
            if (since && now - *since < kLongTask) ++on_short_tasks;
        const std::size_t uncovered = queued.size() - covered;
        const std::size_t room = kShortTaskThreads > on_short_tasks ? kShortTaskThreads - on_short_tasks : 0;
        const std::size_t wake = joining ? uncovered : std::min(uncovered, room);
        runners_not_started += wake;
        if (uncovered > wake && !recheck_at) {
            recheck_at = now + kLongTask;
            clock.notify_one();
        }
        // A runner no sleeping thread is left for starts on the first thread to end its run.
        Worker* woken[kMaxWokenAtOnce];
        std::size_t count = 0;
        for (std::size_t i = 0; i < wake; ++i) {
            if (idle.empty() || count == kMaxWokenAtOnce) {
                ++starts_waiting;
            } else {
                woken[count++] = idle.back();
                idle.pop_back();
            }
        }
        lock.unlock();
        for (std::size_t i = 0; i < count; ++i) woken[i]->wake.release();
    }

    // One pool thread: runs the runners it is started for, sleeps on the idle stack in between.
    void serve(std::size_t index) {
        Worker& self = *workers[index];
        std::unique_lock lock(mutex);
        for (;;) {
            if (starts_waiting > 0) {
                --starts_waiting;
            } else if (joining) {
                // Nobody wakes a thread once the pool is joining: it runs what is left, or leaves.
                if (queued.empty()) return;
                ++runners_not_started;
            } else {
                idle.push_back(&self);
                lock.unlock();
                self.wake.acquire();
                lock.lock();
                if (self.leave) return;
            }
            run_queued(lock, running_since[index]);
        }
    }

    // Called with the lock held, and returns with it held.
    void run_queued(std::unique_lock<std::mutex>& lock, std::optional<Clock::time_point>& slot) {
        --runners_not_started;
        while (!queued.empty()) {
            std::function<void()> task = std::move(queued.front());
            queued.pop_front();
            slot = Clock::now();
            lock.unlock();
            task();
            task = nullptr;  // the task's captures go before the next one is taken
            lock.lock();
        }
        slot = std::nullopt;
    }

    // Looks at the queue again when the limit held a task back, once the tasks ahead may count as long.
    void keep_time() {
        std::unique_lock lock(mutex);
        while (!joining) {
            if (!recheck_at) {
                clock.wait(lock);
            } else {
                clock.wait_until(lock, *recheck_at);
                if (!joining && Clock::now() >= *recheck_at) {
                    recheck_at.reset();
                    wake_runners(lock);
                    lock.lock();
                }
            }
        }
    }

    // The queue is run to its end, with no limit, including what running tasks post meanwhile; each thread
    // leaves once it finds the queue empty. Posts after that are dropped.
    void join() {
        std::vector<Worker*> leaving;
        {
            std::unique_lock lock(mutex);
            if (stopped) return;
            joining = true;
            clock.notify_one();
            // Every sleeping thread is woken: to run what is queued, or to leave.
            const std::size_t needed = queued.size() > runners_not_started ? queued.size() - runners_not_started : 0;
            runners_not_started += std::min(needed, idle.size());
            for (std::size_t i = 0; i < idle.size(); ++i) idle[i]->leave = i >= needed;
            leaving.swap(idle);
        }
        for (Worker* worker : leaving) worker->wake.release();
        for (auto& worker : workers)
            if (worker->thread.joinable()) worker->thread.join();
        if (clock_thread.joinable()) clock_thread.join();
        std::deque<std::function<void()>> dropped;  // posted as the threads stopped; never run
        std::lock_guard lock(mutex);
        stopped = true;
        dropped.swap(queued);
    }

    static constexpr std::size_t kMaxWokenAtOnce = 16;
    static_assert(kShortTaskThreads <= kMaxWokenAtOnce, "the limit's runners are woken at once");

    std::mutex mutex;
    std::deque<std::function<void()>> queued;
    std::size_t runners_not_started = 0;                          // started or to start, not yet running
    std::size_t starts_waiting = 0;                               // runners no sleeping thread was left for
    std::vector<std::optional<Clock::time_point>> running_since;  // per thread: its task's start
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<Worker*> idle;  // sleeping threads, the last to sleep on top
    std::condition_variable clock;
    std::optional<Clock::time_point> recheck_at;
    std::thread clock_thread;
    bool joining = false;
    bool stopped = false;
};

TaskPool::TaskPool(std::size_t threads) : threads_(std::make_unique<Threads>(threads == 0 ? 1 : threads)) {}

TaskPool::~TaskPool() { join(); }

void TaskPool::post(std::function<void()> task) { threads_->post(std::move(task)); }

void TaskPool::join() { threads_->join(); }

}  // namespace vantarel::dispatch
