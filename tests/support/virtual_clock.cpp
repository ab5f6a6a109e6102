/*
 * Runs each task on a real thread but lets time jump only once all of them are at rest. Tasks mark
 * themselves Sleeping in wait() or Parked in park_until(); advance_to() settles them, jumps to the
 * next due deadline, marks its sleepers Running and settles again. One mutex guards the shared
 * state and one condition variable announces its changes. generation_ rises when something may
 * have released a parked task, which makes older failed tries stale.
 */
#include "support/virtual_clock.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vantarel::app::background {

namespace {
// Real time, not the clock's: a gate opened by other code need not signal this clock, so a parked
// task has to poll.
constexpr std::chrono::microseconds kParkRetry{200};
}  // namespace

struct VirtualClock::Task final : TaskControl {
    enum class State { Running, Sleeping, Parked, Done };

    // Guarded by the clock's mutex.
    State state = State::Running;
    std::optional<TimePoint> deadline;
    bool stop = false;
    // The value of generation_ read before the last failed try; the task counts as at rest only
    // while the two are equal.
    std::uint64_t parked_generation = 0;
    std::shared_ptr<Wakeup> pause;
};

// Holds the clock weakly, so a wakeup that outlives it does not keep it alive, and notify() then
// does nothing.
struct VirtualClock::VirtualWakeup final : Wakeup {
    explicit VirtualWakeup(std::weak_ptr<VirtualClock> owner) : clock(std::move(owner)) {}

    void notify() override {
        auto owner = clock.lock();
        if (!owner) return;
        {
            std::lock_guard lock(owner->mutex_);
            // Stays set when nobody is waiting, so the next wait() returns at once; several
            // notifications before that wait count as one.
            pending = true;
            // The waker changes the state, not the woken thread: otherwise a settling could still
            // see Sleeping and move time on before that thread got the mutex.
            if (waiter != nullptr && waiter->state == Task::State::Sleeping) waiter->state = Task::State::Running;
        }
        owner->changed_.notify_all();
    }

    std::weak_ptr<VirtualClock> clock;
    // Guarded by the clock's mutex.
    bool pending = false;
    // Room for one task, so a wakeup must not be waited on by two tasks at once.
    Task* waiter = nullptr;
};

namespace {
thread_local VirtualClock::Task* current_task = nullptr;

VirtualClock::Task& require_task(const char* call) {
    if (current_task == nullptr) {
        std::fprintf(stderr, "VirtualClock::%s called outside a task of the clock\n", call);
        std::abort();
    }
    return *current_task;
}
}  // namespace

// A clock must be owned by a shared_ptr, because make_wakeup() relies on weak_from_this().
std::shared_ptr<VirtualClock> VirtualClock::create() { return std::shared_ptr<VirtualClock>(new VirtualClock()); }

VirtualClock::~VirtualClock() { stop_all(); }

TimePoint VirtualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

std::shared_ptr<Wakeup> VirtualClock::make_wakeup() { return std::make_shared<VirtualWakeup>(weak_from_this()); }

std::shared_ptr<TaskControl> VirtualClock::spawn(std::string, std::function<void()> body) {
    auto task = std::make_shared<Task>();
    task->pause = make_wakeup();
    std::lock_guard lock(mutex_);
    // Listed as Running before its thread starts, so a settle() straight after spawn() waits for
    // the task's first rest.
    tasks_.push_back(task);
    threads_.emplace_back([this, task, body = std::move(body)] {
        current_task = task.get();
        body();
        current_task = nullptr;
        {
            std::lock_guard done(mutex_);
            task->state = Task::State::Done;
            ++generation_;  // what it did last may have released a parked task
        }
        changed_.notify_all();
    });
    return task;
}

// False means the task was stopped. True covers both a notification and a reached deadline, so the
// caller has to check which one it was.
bool VirtualClock::wait(Wakeup& wakeup, std::optional<TimePoint> deadline) {
    Task& task = require_task("wait");
    auto& virtual_wakeup = static_cast<VirtualWakeup&>(wakeup);
    std::unique_lock lock(mutex_);
    if (task.stop) return false;
    if (virtual_wakeup.pending) {
        virtual_wakeup.pending = false;
        return true;
    }
    if (deadline && now_ >= *deadline) return true;
    task.state = Task::State::Sleeping;
    ++generation_;  // what it did before may have released a parked task
    task.deadline = deadline;
    virtual_wakeup.waiter = &task;
    changed_.notify_all();
    changed_.wait(lock, [&] { return task.state != Task::State::Sleeping; });
    virtual_wakeup.waiter = nullptr;
    // Clears the notification that ended this sleep, or the next wait() would return at once for
    // it again.
    virtual_wakeup.pending = false;
    task.deadline.reset();
    return !task.stop;
}

// At time 5 a pause of 3 sleeps until 8, waiting again if woken earlier; a pause of zero or less
// does not wait at all.
bool VirtualClock::sleep_for(Duration pause) {
    Task& task = require_task("sleep_for");
    const TimePoint until = now() + pause;
    while (now() < until) {
        if (!wait(*task.pause, until)) return false;
    }
    return !stopping();
}

void VirtualClock::stop(const TaskControl& control) {
    {
        std::lock_guard lock(mutex_);
        for (const auto& task : tasks_) {
            if (task.get() != &control) continue;
            task->stop = true;
            // Only sleepers need their state changed: a running task meets the flag at its next
            // wait, and a parked one checks it on waking.
            if (task->state == Task::State::Sleeping) task->state = Task::State::Running;
        }
    }
    changed_.notify_all();
}

bool VirtualClock::stopping() const {
    if (current_task == nullptr) return false;
    std::lock_guard lock(mutex_);
    return current_task->stop;
}

// Calls ready() without the mutex, so it may take other locks or read this clock.
bool VirtualClock::park_until(const std::function<bool()>& ready) {
    Task& task = require_task("park");
    for (;;) {
        std::uint64_t generation;
        {
            std::lock_guard lock(mutex_);
            if (task.stop) return false;
            // Read before trying ready(), so that a release during the try makes the result stale.
            // If 7 is read and another task goes to sleep meanwhile, the count is 8 and this task
            // must try again before it counts as at rest.
            generation = generation_;
        }
        if (ready()) {
            {
                std::lock_guard lock(mutex_);
                task.state = Task::State::Running;
            }
            changed_.notify_all();
            return true;
        }
        std::unique_lock lock(mutex_);
        if (task.stop) return false;
        // Counts only the step from Running to Parked, since the task's earlier work may have
        // released others. Counting each retry would let two parked tasks make each other stale
        // endlessly.
        if (task.state == Task::State::Running) ++generation_;
        task.state = Task::State::Parked;
        task.parked_generation = generation;
        changed_.notify_all();
        // Try again soon, and at once when a settling begins.
        changed_.wait_for(lock, kParkRetry, [&] { return task.stop || generation_ != generation; });
    }
}

bool VirtualClock::settled_locked() const {
    return std::all_of(tasks_.begin(), tasks_.end(), [this](const std::shared_ptr<Task>& task) {
        switch (task->state) {
        case Task::State::Done:
        case Task::State::Sleeping: return true;
        case Task::State::Parked: return task->parked_generation == generation_;
        case Task::State::Running: return false;
        }
        return false;
    });
}

// Needs the lock held; it is released while waiting. Raising the generation first makes earlier
// failed tries of parked tasks stale.
bool VirtualClock::settle_locked(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds limit) {
    ++generation_;
    changed_.notify_all();
    return changed_.wait_for(lock, limit, [&] { return settled_locked(); });
}

bool VirtualClock::settle(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return settle_locked(lock, limit);
}

bool VirtualClock::advance(Duration step) {
    TimePoint target;
    {
        std::lock_guard lock(mutex_);
        target = now_ + step;
    }
    return advance_to(target);
}

// From 0 to 10 with sleepers due at 3 and 5, time goes 3, 5, 10, with a settling before each jump;
// a task that wakes at 3 and then waits for 4 gets its turn before 5. On false, time stays at the
// last jump made.
bool VirtualClock::advance_to(TimePoint target) {
    constexpr std::chrono::seconds kLimit{10};
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!settle_locked(lock, kLimit)) return false;
        std::optional<TimePoint> next;
        for (const auto& task : tasks_) {
            // Sleepers without a deadline do not hold time back, and a deadline equal to the
            // target is still served.
            if (task->state != Task::State::Sleeping || !task->deadline || *task->deadline > target) continue;
            if (!next || *task->deadline < *next) next = task->deadline;
        }
        if (!next) {
            // A target in the past leaves the time where it is.
            now_ = std::max(now_, target);
            return true;
        }
        now_ = std::max(now_, *next);
        for (const auto& task : tasks_) {
            if (task->state == Task::State::Sleeping && task->deadline && *task->deadline <= now_) {
                // Marked under the lock, so the next settling waits for these tasks to run and
                // rest again.
                task->state = Task::State::Running;
            }
        }
        changed_.notify_all();
    }
}

void VirtualClock::stop_all() {
    std::list<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        for (const auto& task : tasks_) {
            task->stop = true;
            if (task->state == Task::State::Sleeping) task->state = Task::State::Running;
        }
        // Taken out under the lock but joined without it, because ending tasks need the mutex to
        // record that they are done. A second call finds no threads left.
        threads.swap(threads_);
    }
    changed_.notify_all();
    for (auto& thread : threads) {
        // The last owner may be one of the tasks themselves.
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
}

std::size_t VirtualClock::running_tasks() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(tasks_.begin(), tasks_.end(), [](const std::shared_ptr<Task>& task) {
        return task->state != Task::State::Done;
    }));
}

// Tasks are matched by address; one this clock does not know gives false.
bool VirtualClock::finished(const TaskControl& control) const {
    std::lock_guard lock(mutex_);
    for (const auto& task : tasks_)
        if (task.get() == &control) return task->state == Task::State::Done;
    return false;
}

}  // namespace vantarel::app::background
