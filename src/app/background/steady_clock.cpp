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

    // The clock stopped: every wait from now on returns at once.
    void end() {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
    }

    // Consumes a notification, or returns at the deadline or once the clock has stopped.
    void wait(std::optional<TimePoint> deadline) {
        std::unique_lock lock(mutex_);
        auto ready = [&] { return pending_ || ended_; };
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
    bool ended_ = false;
};

}  // namespace

std::shared_ptr<SteadyClock> SteadyClock::create() { return std::shared_ptr<SteadyClock>(new SteadyClock()); }

SteadyClock::~SteadyClock() {
    // The last owner may be a task's own thread, which cannot wait for itself; the others have ended
    // or end now.
    stop();
}

void SteadyClock::stop() {
    std::vector<std::thread> threads;
    std::vector<std::weak_ptr<Wakeup>> wakeups;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        threads.swap(threads_);
        wakeups.swap(wakeups_);
    }
    stopped_.notify_all();
    for (const auto& weak : wakeups)
        if (auto wakeup = weak.lock()) static_cast<SteadyWakeup&>(*wakeup).end();
    for (std::thread& thread : threads) {
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }
}

TimePoint SteadyClock::now() const { return std::chrono::steady_clock::now(); }

std::shared_ptr<Wakeup> SteadyClock::make_wakeup() {
    auto wakeup = std::make_shared<SteadyWakeup>();
    std::lock_guard lock(mutex_);
    if (stopping_) {
        wakeup->end();
    } else {
        std::erase_if(wakeups_, [](const std::weak_ptr<Wakeup>& w) { return w.expired(); });
        wakeups_.push_back(wakeup);
    }
    return wakeup;
}

std::shared_ptr<TaskControl> SteadyClock::spawn(std::string, std::function<void()> body) {
    std::lock_guard lock(mutex_);
    // The thread keeps the clock alive; stop() waits for it.
    if (!stopping_) threads_.emplace_back([self = shared_from_this(), body = std::move(body)] { body(); });
    return std::make_shared<TaskControl>();
}

bool SteadyClock::wait(Wakeup& wakeup, std::optional<TimePoint> deadline) {
    static_cast<SteadyWakeup&>(wakeup).wait(deadline);
    std::lock_guard lock(mutex_);
    return !stopping_;
}

bool SteadyClock::sleep_for(Duration pause) {
    std::unique_lock lock(mutex_);
    return !stopped_.wait_for(lock, pause, [this] { return stopping_; });
}

bool SteadyClock::park_until(const std::function<bool()>& ready) {
    while (!ready())
        if (!sleep_for(kParkRetry)) return false;
    return true;
}

}  // namespace vantarel::app::background
