#pragma once
// The two gates that control access rather than hold data.
//
// LocalAccessGate keeps local data out of reach while an internet world is loaded or shown: commands and
// background work take shared holds; the internet-world load takes the exclusive hold. It prefers the
// writer: once an exclusive holder waits, no new shared holder is admitted, so a load is never starved.
//
// WorldLoadGate tells when the interface has received its first world state (which releases the deferred
// start-up maintenance) and when that maintenance has finished.

#include <condition_variable>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vantarel::dispatch {

class LocalAccessGate;

// A shared or exclusive hold on the gate; released when destroyed or reset. Move-only.
class LocalAccessHold {
public:
    LocalAccessHold() = default;
    LocalAccessHold(LocalAccessHold&& other) noexcept;
    LocalAccessHold& operator=(LocalAccessHold&& other) noexcept;
    LocalAccessHold(const LocalAccessHold&) = delete;
    LocalAccessHold& operator=(const LocalAccessHold&) = delete;
    ~LocalAccessHold() { reset(); }

    bool held() const { return gate_ != nullptr; }
    bool exclusive() const { return exclusive_; }
    void reset();

private:
    friend class LocalAccessGate;
    LocalAccessHold(std::shared_ptr<LocalAccessGate> gate, bool exclusive)
        : gate_(std::move(gate)), exclusive_(exclusive) {}
    std::shared_ptr<LocalAccessGate> gate_;
    bool exclusive_ = false;
};

class LocalAccessGate : public std::enable_shared_from_this<LocalAccessGate> {
public:
    static constexpr std::uint32_t kMaxSharedHolders = 0x1FFFFFFF;

    static std::shared_ptr<LocalAccessGate> create() { return std::shared_ptr<LocalAccessGate>(new LocalAccessGate()); }

    // Shared access without waiting: empty while the gate is held or waited for exclusively, or full.
    std::optional<LocalAccessHold> try_shared();
    // Shared access, waiting while an exclusive holder holds or waits.
    LocalAccessHold shared();
    // Exclusive access, waiting until every shared holder has gone; blocks new shared holders meanwhile.
    LocalAccessHold exclusive();
    // As exclusive(), giving up after `wait`; the gate is left as if never asked.
    std::optional<LocalAccessHold> exclusive_within(std::chrono::milliseconds wait);

    std::uint32_t shared_holders() const;

private:
    LocalAccessGate() = default;
    friend class LocalAccessHold;
    void release(bool exclusive);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::uint32_t shared_ = 0;
    std::uint32_t writers_waiting_ = 0;
    bool exclusive_held_ = false;
};

class WorldLoadGate {
public:
    // The interface received the state of world `world_id`: remember it as the last world and open the gate.
    void open(std::string_view world_id);
    // The interface received a world state without an identifier: open the gate, keep the last world.
    void open();

    bool delivered() const;
    std::optional<std::string> last_world() const;
    // Waits until the gate has opened; false when `wait` passed first.
    bool wait_delivered(std::chrono::milliseconds wait) const;
    void wait_delivered() const;

    // Set once by the deferred maintenance, whether it succeeded or not.
    void finish_maintenance();
    bool maintenance_finished() const;
    void wait_maintenance_finished() const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::optional<std::string> last_world_;
    bool delivered_ = false;
    bool maintenance_finished_ = false;
};

}  // namespace vantarel::dispatch
