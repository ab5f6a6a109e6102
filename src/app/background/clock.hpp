#pragma once
// The time source and thread runtime of the background tasks.
//
// A task runs on a thread of its own, started by Clock::spawn, and does every wait through the clock:
// timed waits on a Wakeup that its event sources notify, pauses, and "parking" until a gate or flag
// owned by someone else lets it through. SteadyClock runs them in real time; VirtualClock
// (tests/support/virtual_clock.hpp) lets a test move time forward itself, so a 900 s period takes no real time and
// the order of what happens is fixed.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vantarel::app::background {

using Duration = std::chrono::steady_clock::duration;
using TimePoint = std::chrono::steady_clock::time_point;

// Notified by a task's event sources; the task's next wait on it returns at once. Notifications before
// that wait collapse into one. A wakeup belongs to one task.
class Wakeup {
public:
    virtual ~Wakeup() = default;
    // Safe from any thread, including threads the clock does not know.
    virtual void notify() = 0;
};

// The handle of a running task, by which a clock that can end tasks (the test clock) names one. The
// product's tasks run until the process ends; a clock that ends one makes its waits return false, and
// the task then returns.
class TaskControl {
public:
    virtual ~TaskControl() = default;
};

class Clock {
public:
    virtual ~Clock() = default;

    virtual TimePoint now() const = 0;
    virtual std::shared_ptr<Wakeup> make_wakeup() = 0;

    // Starts `body` on a thread of its own; nothing waits for it. The handle may be dropped.
    virtual std::shared_ptr<TaskControl> spawn(std::string name, std::function<void()> body) = 0;

    // The calls below are made by a task on its own thread.

    // Returns when `wakeup` was notified (since the last wait on it), when `deadline` has come, or when
    // the clock ends the task; false in the last case. Without a deadline only the other two end it.
    virtual bool wait(Wakeup& wakeup, std::optional<TimePoint> deadline) = 0;
    // A pause; false when the clock ended the task meanwhile.
    virtual bool sleep_for(Duration pause) = 0;

    // Waits until `attempt` succeeds, trying it again and again: for gates and flags that belong to
    // other modules and cannot notify a wakeup. Empty when the clock ended the task first.
    template <class T>
    std::optional<T> park(const std::function<std::optional<T>()>& attempt) {
        std::optional<T> outcome;
        park_until([&] {
            outcome = attempt();
            return outcome.has_value();
        });
        if (!outcome) return std::nullopt;
        return outcome;
    }
    bool park_until_true(const std::function<bool()>& ready) { return park_until(ready); }

protected:
    // True once `ready` returned true; false when the clock ended the task first.
    virtual bool park_until(const std::function<bool()>& ready) = 0;
};

// Real time: std::chrono::steady_clock, one thread per task, which runs until the task returns or the
// clock is stopped. Parked tasks try again every 20 ms, so a released gate is noticed within that time.
class SteadyClock final : public Clock, public std::enable_shared_from_this<SteadyClock> {
public:
    static std::shared_ptr<SteadyClock> create();
    ~SteadyClock() override;

    // Ends every task at its next wait, pause or park (those return false from then on) and waits for
    // their threads: the program's exit, before the state the tasks use is destroyed. A task spawned
    // afterwards does not start.
    void stop();

    TimePoint now() const override;
    std::shared_ptr<Wakeup> make_wakeup() override;
    std::shared_ptr<TaskControl> spawn(std::string name, std::function<void()> body) override;
    bool wait(Wakeup& wakeup, std::optional<TimePoint> deadline) override;
    bool sleep_for(Duration pause) override;

    static constexpr std::chrono::milliseconds kParkRetry{20};

protected:
    bool park_until(const std::function<bool()>& ready) override;

private:
    SteadyClock() = default;

    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
    std::vector<std::weak_ptr<Wakeup>> wakeups_;
};

}  // namespace vantarel::app::background
