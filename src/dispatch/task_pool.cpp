#include "dispatch/task_pool.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/processors.hpp"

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
// How long a runner whose queue ran dry stays awake for the next task. A caller that waits for each answer
// sends its next call within tens of microseconds; a runner still awake takes it without the wake-up of a
// sleeping thread, which costs about as much as the whole call. Longer than that, an idle pool would spin.
constexpr auto kLinger = std::chrono::microseconds(60);
// A runner stays awake only on a processor other than the one the last task was posted from. Where the
// processors are all taken, the system keeps a caller, the network thread that posts its calls and the
// runner on one processor, taking turns: a runner awake there delays the thread that would post the next
// task by more than the wake-up it saves.

}  // namespace

// Tasks wait in a queue of our own in front of Asio's pool. The pool is handed a runner only when a waiting
// task is not covered by a runner already handed to it, and only while fewer than `kShortTaskThreads`
// runners are on short tasks; a runner takes tasks until the queue is empty. When that limit holds a task
// back, a timer looks again after `kLongTask`, by when the tasks ahead of it have ended or count as long.
// A runner that emptied the queue lingers for `kLinger`, off the poster's processor, before it gives its
// thread back: a task posted meanwhile is its to take, and no other runner is handed to the pool for it.
struct TaskPool::Threads {
    explicit Threads(std::size_t count) : pool(count), running_since(count), recheck(pool) {}

    void post(std::function<void()> task) {
        // A hint for lingering runners only: any value read is safe, so no ordering is needed.
        poster_processor.store(platform::current_processor(), std::memory_order_relaxed);
        std::unique_lock lock(mutex);
        if (stopped) return;
        queued.push_back(std::move(task));
        queued_count.store(queued.size(), std::memory_order_release);
        wake_runners(lock);
    }

    // Hands the pool as many runners as the queue needs and the limit allows; called with `lock` held,
    // and releases it.
    void wake_runners(std::unique_lock<std::mutex>& lock) {
        const std::size_t covered = runners_not_started + lingering;
        // A caller that waits for each answer finds a runner lingering: the lock goes back at once, to the
        // runner that waits to take the task under it.
        if (queued.size() <= covered) return lock.unlock();
        const auto now = Clock::now();
        std::size_t on_short_tasks = covered;
        for (const auto& since : running_since)
            if (since && now - *since < kLongTask) ++on_short_tasks;
        const std::size_t uncovered = queued.size() > covered ? queued.size() - covered : 0;
        const std::size_t room = kShortTaskThreads > on_short_tasks ? kShortTaskThreads - on_short_tasks : 0;
        const std::size_t wake = std::min(uncovered, room);
        runners_not_started += wake;
        if (uncovered > wake && !recheck_armed) {
            // Armed under the lock: the timer's handler takes the lock first, so no two threads use it at once.
            recheck_armed = true;
            recheck.expires_after(kLongTask);
            recheck.async_wait([this](const boost::system::error_code&) {
                std::unique_lock relock(mutex);
                recheck_armed = false;
                wake_runners(relock);
            });
        }
        lock.unlock();
        for (std::size_t i = 0; i < wake; ++i) boost::asio::post(pool, [this] { run_queued(); });
    }

    void run_queued() {
        std::unique_lock lock(mutex);
        --runners_not_started;
        // Each runner runs on a pool thread of its own, so a free slot is always there.
        const auto slot = std::find(running_since.begin(), running_since.end(), std::nullopt);
        do {
            while (!queued.empty()) {
                std::function<void()> task = std::move(queued.front());
                queued.pop_front();
                queued_count.store(queued.size(), std::memory_order_relaxed);
                *slot = Clock::now();
                lock.unlock();
                task();
                task = nullptr;  // the task's captures go before the next one is taken
                lock.lock();
            }
            *slot = std::nullopt;
        } while (linger(lock));
    }

    // Waits up to `kLinger` for a task, awake, while the last poster ran on another processor; true with
    // the lock held when one is queued. A task posted while this runner counts as lingering is seen here,
    // since the count drops only under the lock after the queue was found empty.
    bool linger(std::unique_lock<std::mutex>& lock) {
        if (stopped || lingering != 0) return false;
        ++lingering;
        lock.unlock();
        const auto until = Clock::now() + kLinger;
        for (;;) {
            if (queued_count.load(std::memory_order_acquire) != 0) {
                // Tried, not waited for: the poster may still hold the lock, and waiting would put this
                // thread to sleep for it.
                if (lock.try_lock()) {
                    if (!queued.empty()) break;
                    lock.unlock();
                }
            } else if (Clock::now() >= until || shares_processor_with_poster()) {
                lock.lock();
                break;
            }
            std::this_thread::yield();
        }
        --lingering;
        return !queued.empty();
    }

    bool shares_processor_with_poster() const {
        const int here = platform::current_processor();
        return here >= 0 && here == poster_processor.load(std::memory_order_relaxed);
    }

    void join() {
        pool.join();
        std::deque<std::function<void()>> dropped;  // posted as the threads stopped; never run
        std::lock_guard lock(mutex);
        stopped = true;
        dropped.swap(queued);
    }

    boost::asio::thread_pool pool;
    std::mutex mutex;
    std::deque<std::function<void()>> queued;
    std::size_t runners_not_started = 0;                          // handed to the pool, not yet running
    std::size_t lingering = 0;                                    // awake after emptying the queue
    std::atomic<std::size_t> queued_count{0};                     // the queue's size, for lingering runners
    std::atomic<int> poster_processor{-1};                        // where the last task was posted from
    std::vector<std::optional<Clock::time_point>> running_since;  // per running runner: its task's start
    boost::asio::steady_timer recheck;
    bool recheck_armed = false;
    bool stopped = false;
};

TaskPool::TaskPool(std::size_t threads) : threads_(std::make_unique<Threads>(threads == 0 ? 1 : threads)) {}

TaskPool::~TaskPool() { join(); }

void TaskPool::post(std::function<void()> task) { threads_->post(std::move(task)); }

void TaskPool::join() { threads_->join(); }

}  // namespace vantarel::dispatch
