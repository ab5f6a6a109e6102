#pragma once
// The channels between the managed-root watcher's handler and the two synchronisation tasks. None of
// the sending operations ever waits: the handler runs on the watcher's thread and must not stall it.
//
// - WorkspaceChangeSignal: a counter of workspace synchronisation requests with a version that moves
//   on every change; the receiver learns whether something newer than what it marked seen exists,
//   and when every sender is gone (the channel is closed).
// - PathBatchQueue: a bounded queue of changed-path batches; a full queue refuses the batch.
// - RescanRequest: a one-permit notification; several signals before a take leave one permit.
//
// Each has one consumer, which attaches the Wakeup of its task to be notified of every change.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "app/background/clock.hpp"

namespace vantarel::app::background {

namespace detail {
// What the three channels share: a lock, the consumer's wakeup, and who is still connected.
struct ChannelCore {
    std::mutex mutex;
    std::weak_ptr<Wakeup> listener;
    std::size_t senders = 0;
    bool receiver_alive = true;

    void notify_listener(std::unique_lock<std::mutex>& lock) {
        auto wakeup = listener.lock();
        lock.unlock();
        if (wakeup) wakeup->notify();
    }
};

struct ChangeSignalState : ChannelCore {
    std::uint64_t value = 0;
    std::uint64_t version = 0;
};
}  // namespace detail

// ---- Workspace synchronisation requests ------------------------------------------------------------

class WorkspaceChangeSender {
public:
    WorkspaceChangeSender(const WorkspaceChangeSender& other);
    WorkspaceChangeSender& operator=(const WorkspaceChangeSender&) = delete;
    ~WorkspaceChangeSender();

    // Adds one request (the counter wraps).
    void request() const;

private:
    friend struct WorkspaceChangeSignal;
    explicit WorkspaceChangeSender(std::shared_ptr<detail::ChangeSignalState> state);
    std::shared_ptr<detail::ChangeSignalState> state_;
};

class WorkspaceChangeReceiver {
public:
    enum class Check { Unchanged, Changed, Closed };

    // Whether a version newer than the one marked seen exists; Closed once every sender is gone and
    // nothing unseen is left.
    Check check() const;
    // The current counter; marks its version seen.
    std::uint64_t take();
    void attach(const std::shared_ptr<Wakeup>& wakeup);

private:
    friend struct WorkspaceChangeSignal;
    explicit WorkspaceChangeReceiver(std::shared_ptr<detail::ChangeSignalState> state);
    std::shared_ptr<detail::ChangeSignalState> state_;
    std::uint64_t seen_version_ = 0;
};

struct WorkspaceChangeSignal {
    // A counter at 0, one sender and one receiver positioned at that first version.
    static std::pair<WorkspaceChangeSender, WorkspaceChangeReceiver> create();
};

// ---- Changed paths ---------------------------------------------------------------------------------

struct ManagedPathBatch {
    std::vector<std::filesystem::path> paths;  // absolute, in the watcher's order
    bool rescan = false;                       // look at the whole managed root
    bool operator==(const ManagedPathBatch&) const = default;
};

class PathBatchQueue {
public:
    static constexpr std::size_t kCapacity = 1024;

    enum class Offer { Accepted, Full, Closed };

    explicit PathBatchQueue(std::size_t capacity = kCapacity) : capacity_(capacity) {}

    // Senders and the receiver announce themselves, so each side learns when the other is gone.
    void add_sender();
    void drop_sender();
    void drop_receiver();

    // Never waits.
    Offer offer(ManagedPathBatch batch);
    std::optional<ManagedPathBatch> try_take();
    // No batch waiting and no sender left.
    bool drained_and_closed();
    std::size_t size();
    void attach(const std::shared_ptr<Wakeup>& wakeup);

private:
    detail::ChannelCore core_;
    std::deque<ManagedPathBatch> batches_;
    std::size_t capacity_;
};

// A sender handle of a PathBatchQueue: counts as connected for as long as it exists.
class PathBatchSender {
public:
    explicit PathBatchSender(std::shared_ptr<PathBatchQueue> queue);
    PathBatchSender(const PathBatchSender& other);
    PathBatchSender& operator=(const PathBatchSender&) = delete;
    ~PathBatchSender();

    PathBatchQueue::Offer offer(ManagedPathBatch batch) const { return queue_->offer(std::move(batch)); }

private:
    std::shared_ptr<PathBatchQueue> queue_;
};

// The receiving handle; the queue refuses offers once it is gone.
class PathBatchReceiver {
public:
    explicit PathBatchReceiver(std::shared_ptr<PathBatchQueue> queue) : queue_(std::move(queue)) {}
    PathBatchReceiver(PathBatchReceiver&&) noexcept = default;
    PathBatchReceiver& operator=(PathBatchReceiver&& other) noexcept {
        if (this != &other) {
            if (queue_) queue_->drop_receiver();
            queue_ = std::move(other.queue_);
        }
        return *this;
    }
    PathBatchReceiver(const PathBatchReceiver&) = delete;
    PathBatchReceiver& operator=(const PathBatchReceiver&) = delete;
    ~PathBatchReceiver() {
        if (queue_) queue_->drop_receiver();
    }

    PathBatchQueue& queue() const { return *queue_; }

private:
    std::shared_ptr<PathBatchQueue> queue_;
};

// ---- Full-scan requests ----------------------------------------------------------------------------

class RescanRequest {
public:
    void signal();
    bool has_permit();
    // Consumes the permit when there is one.
    bool try_take();
    void attach(const std::shared_ptr<Wakeup>& wakeup);

private:
    detail::ChannelCore core_;
    bool permit_ = false;
};

}  // namespace vantarel::app::background
