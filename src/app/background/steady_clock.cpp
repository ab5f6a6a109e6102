#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/background/clock.hpp"

namespace vantarel::app::background {

namespace {

class SteadyWakeup final : public Wakeup {
public:
    void notify() override {
        {
            std::lock_guard lock(mutex_);
            pending_ = true;
        }
        changed_.notify_all();
    }

    // Consumes a notification; false when `stopping` ended the wait.
    template <class Stop>
    void wait(std::optional<TimePoint> deadline, Stop stopping) {
        std::unique_lock lock(mutex_);
        auto ready = [&] { return pending_ || stopping(); };
        if (deadline)
            changed_.wait_until(lock, *deadline, ready);
        else
            changed_.wait(lock, ready);
        pending_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool pending_ = false;
};

class SteadyTask final : public TaskControl {
public:
    void request_stop() override {
        stop_.store(true);
        std::lock_guard lock(mutex_);
        if (waiting_on_ != nullptr) waiting_on_->notify();
    }
    bool finished() const override { return finished_.load(); }

    bool stopping() const { return stop_.load(); }
    void set_waiting(SteadyWakeup* wakeup) {
        std::lock_guard lock(mutex_);
        waiting_on_ = wakeup;
    }
    void finish() { finished_.store(true); }
    SteadyWakeup& pause() { return pause_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::mutex mutex_;
    SteadyWakeup* waiting_on_ = nullptr;
    SteadyWakeup pause_;
};

thread_local SteadyTask* current_task = nullptr;

}  // namespace

std::shared_ptr<SteadyClock> SteadyClock::create() { return std::shared_ptr<SteadyClock>(new SteadyClock()); }

TimePoint SteadyClock::now() const { return std::chrono::steady_clock::now(); }

std::shared_ptr<Wakeup> SteadyClock::make_wakeup() { return std::make_shared<SteadyWakeup>(); }

std::shared_ptr<TaskControl> SteadyClock::spawn(std::string, std::function<void()> body) {
    auto task = std::make_shared<SteadyTask>();
    // The thread keeps the clock and its own control alive; nobody joins it.
    std::thread([task, self = shared_from_this(), body = std::move(body)] {
        current_task = task.get();
        body();
        current_task = nullptr;
        task->finish();
    }).detach();
    return task;
}

bool SteadyClock::wait(Wakeup& wakeup, std::optional<TimePoint> deadline) {
    auto& steady = static_cast<SteadyWakeup&>(wakeup);
    SteadyTask* task = current_task;
    if (task == nullptr) {
        steady.wait(deadline, [] { return false; });
        return true;
    }
    task->set_waiting(&steady);
    steady.wait(deadline, [task] { return task->stopping(); });
    task->set_waiting(nullptr);
    return !task->stopping();
}

bool SteadyClock::sleep_for(Duration pause) {
    SteadyTask* task = current_task;
    if (task == nullptr) {
        std::this_thread::sleep_for(pause);
        return true;
    }
    const TimePoint until = now() + pause;
    while (now() < until) {
        if (!wait(task->pause(), until)) return false;
    }
    return !task->stopping();
}

bool SteadyClock::stop_requested() const { return current_task != nullptr && current_task->stopping(); }

bool SteadyClock::park_until(const std::function<bool()>& ready) {
    while (!ready()) {
        if (!sleep_for(kParkRetry)) return false;
    }
    return true;
}

}  // namespace vantarel::app::background
