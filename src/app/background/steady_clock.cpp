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

    // Consumes a notification, or returns at the deadline.
    void wait(std::optional<TimePoint> deadline) {
        std::unique_lock lock(mutex_);
        auto ready = [&] { return pending_; };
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

}  // namespace

std::shared_ptr<SteadyClock> SteadyClock::create() { return std::shared_ptr<SteadyClock>(new SteadyClock()); }

TimePoint SteadyClock::now() const { return std::chrono::steady_clock::now(); }

std::shared_ptr<Wakeup> SteadyClock::make_wakeup() { return std::make_shared<SteadyWakeup>(); }

std::shared_ptr<TaskControl> SteadyClock::spawn(std::string, std::function<void()> body) {
    // The thread keeps the clock alive; nobody joins it.
    std::thread([self = shared_from_this(), body = std::move(body)] { body(); }).detach();
    return std::make_shared<TaskControl>();
}

bool SteadyClock::wait(Wakeup& wakeup, std::optional<TimePoint> deadline) {
    static_cast<SteadyWakeup&>(wakeup).wait(deadline);
    return true;
}

bool SteadyClock::sleep_for(Duration pause) {
    std::this_thread::sleep_for(pause);
    return true;
}

bool SteadyClock::park_until(const std::function<bool()>& ready) {
    while (!ready()) sleep_for(kParkRetry);
    return true;
}

}  // namespace vantarel::app::background
