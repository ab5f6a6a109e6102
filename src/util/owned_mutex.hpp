#pragma once
// A mutex that knows which thread holds it, so that code whose comment says "the caller holds this lock"
// can assert it in debug builds, as SQLite asserts its own mutexes. The owner is recorded in every build
// (one relaxed store per lock and unlock); only the assertions are left out of optimised ones.
// It is Lockable, so std::unique_lock, std::scoped_lock and std::lock_guard take it as they take a
// std::mutex.

#include <atomic>
#include <mutex>
#include <thread>

namespace vantarel::util {

class OwnedMutex {
public:
    void lock() {
        mutex_.lock();
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    bool try_lock() {
        if (!mutex_.try_lock()) return false;
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        return true;
    }
    void unlock() {
        owner_.store(std::thread::id(), std::memory_order_relaxed);
        mutex_.unlock();
    }

    // True only on the thread that holds it: another thread's hold, or none, reads false.
    bool held_by_this_thread() const { return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

private:
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
};

}  // namespace vantarel::util
