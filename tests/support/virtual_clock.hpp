#pragma once
// A clock whose time moves only when its owner moves it: for tests and benchmarks of the background
// tasks.
//
// advance() runs the tasks up to the new time in order: it lets every task run until it waits again,
// then jumps to the earliest deadline that is due, wakes the tasks waiting for it, and so on, ending
// at the target time with every task waiting. A task that is parked (waiting for a gate or flag of
// another module) counts as waiting only once it has tried and failed after the settling began and
// after every other task last came to rest, so a gate released before a call of settle() or
// advance(), or by another task, is always seen by that call.
//
// Time starts at TimePoint{} and never moves by itself. The destructor stops and joins every task.

#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>

#include "app/background/clock.hpp"

namespace vantarel::app::background {

class VirtualClock final : public Clock, public std::enable_shared_from_this<VirtualClock> {
public:
    static std::shared_ptr<VirtualClock> create();
    ~VirtualClock() override;

    TimePoint now() const override;
    std::shared_ptr<Wakeup> make_wakeup() override;
    std::shared_ptr<TaskControl> spawn(std::string name, std::function<void()> body) override;
    bool wait(Wakeup& wakeup, std::optional<TimePoint> deadline) override;
    bool sleep_for(Duration pause) override;

    // Waits (in real time, up to `limit`) until every task waits; false when the limit passed first.
    bool settle(std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Moves time forward by `step`, running everything that falls due on the way; false when a task
    // did not come to rest within the real-time limit of one settling.
    bool advance(Duration step);
    bool advance_to(TimePoint target);

    // Ends `task` (one this clock spawned) at its next wait; work it has begun is finished first.
    void stop(const TaskControl& task);
    // Stops every task and waits for their threads.
    void stop_all();

    // The number of tasks that have not ended.
    std::size_t running_tasks() const;
    // Whether `task` (one this clock spawned) has ended.
    bool finished(const TaskControl& task) const;

    struct Task;
    struct VirtualWakeup;

protected:
    bool park_until(const std::function<bool()>& ready) override;

private:
    VirtualClock() = default;
    bool stopping() const;  // the calling task has been stopped
    bool settled_locked() const;
    bool settle_locked(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds limit);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    TimePoint now_{};
    std::uint64_t generation_ = 0;
    std::list<std::shared_ptr<Task>> tasks_;
    std::list<std::thread> threads_;
};

}  // namespace vantarel::app::background
