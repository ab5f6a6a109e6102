/*
 * Passes background signals between threads through three small channels: a change counter, a
 * bounded first-in first-out queue of path batches and a single rescan permit. Each keeps its
 * state behind one mutex, and no method here waits for data: a consumer attaches a wakeup and then
 * polls. Producers change the state first and then call notify_listener with the lock they hold.
 * Where senders are counted, the last one to leave notifies too, so that the consumer can notice
 * the end.
 */
#include "app/background/channels.hpp"

#include <utility>

namespace vantarel::app::background {

// ---- WorkspaceChangeSignal -------------------------------------------------------------------------

std::pair<WorkspaceChangeSender, WorkspaceChangeReceiver> WorkspaceChangeSignal::create() {
    auto state = std::make_shared<detail::ChangeSignalState>();
    return {WorkspaceChangeSender(state), WorkspaceChangeReceiver(state)};
}

WorkspaceChangeSender::WorkspaceChangeSender(std::shared_ptr<detail::ChangeSignalState> state)
    : state_(std::move(state)) {
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
}

// Delegates to the counting constructor, so a copy counts as a sender of its own.
WorkspaceChangeSender::WorkspaceChangeSender(const WorkspaceChangeSender& other)
    : WorkspaceChangeSender(other.state_) {}

WorkspaceChangeSender::~WorkspaceChangeSender() {
    std::unique_lock lock(state_->mutex);
    if (--state_->senders == 0) state_->notify_listener(lock);
}

// Requests merge: three of them before a take() show up as one Changed, with the value three
// higher.
void WorkspaceChangeSender::request() const {
    std::unique_lock lock(state_->mutex);
    ++state_->value;  // unsigned: wraps
    ++state_->version;
    state_->notify_listener(lock);
}

WorkspaceChangeReceiver::WorkspaceChangeReceiver(std::shared_ptr<detail::ChangeSignalState> state)
    : state_(std::move(state)) {
    std::lock_guard lock(state_->mutex);
    // A new receiver starts caught up, so requests made before it existed are not reported.
    seen_version_ = state_->version;
}

WorkspaceChangeReceiver::Check WorkspaceChangeReceiver::check() const {
    std::lock_guard lock(state_->mutex);
    // A request made just before the last sender went away is still reported.
    if (state_->version != seen_version_) return Check::Changed;
    return state_->senders == 0 ? Check::Closed : Check::Unchanged;
}

std::uint64_t WorkspaceChangeReceiver::take() {
    std::lock_guard lock(state_->mutex);
    // Version and value are read under one lock, so a request arriving afterwards still shows as
    // Changed.
    seen_version_ = state_->version;
    return state_->value;
}

// Replaces any earlier listener and doesn't signal a change that is already waiting; check() still
// reports that one.
void WorkspaceChangeReceiver::attach(const std::shared_ptr<Wakeup>& wakeup) {
    std::lock_guard lock(state_->mutex);
    state_->listener = wakeup;
}

// ---- PathBatchQueue --------------------------------------------------------------------------------

void PathBatchQueue::add_sender() {
    std::lock_guard lock(core_.mutex);
    ++core_.senders;
}

void PathBatchQueue::drop_sender() {
    std::unique_lock lock(core_.mutex);
    if (--core_.senders == 0) core_.notify_listener(lock);
}

// Discards what is queued, and later offers return Closed.
void PathBatchQueue::drop_receiver() {
    std::lock_guard lock(core_.mutex);
    core_.receiver_alive = false;
    batches_.clear();
}

// The batch is taken by value, so a refused one is gone unless the caller kept a copy.
PathBatchQueue::Offer PathBatchQueue::offer(ManagedPathBatch batch) {
    std::unique_lock lock(core_.mutex);
    if (!core_.receiver_alive) return Offer::Closed;
    if (batches_.size() >= capacity_) return Offer::Full;
    batches_.push_back(std::move(batch));
    core_.notify_listener(lock);
    return Offer::Accepted;
}

std::optional<ManagedPathBatch> PathBatchQueue::try_take() {
    std::lock_guard lock(core_.mutex);
    if (batches_.empty()) return std::nullopt;
    ManagedPathBatch batch = std::move(batches_.front());
    batches_.pop_front();
    return batch;
}

// Batches left behind by departed senders still count: with two queued, this stays false until
// both are taken.
bool PathBatchQueue::drained_and_closed() {
    std::lock_guard lock(core_.mutex);
    return batches_.empty() && core_.senders == 0;
}

std::size_t PathBatchQueue::size() {
    std::lock_guard lock(core_.mutex);
    return batches_.size();
}

void PathBatchQueue::attach(const std::shared_ptr<Wakeup>& wakeup) {
    std::lock_guard lock(core_.mutex);
    core_.listener = wakeup;
}

PathBatchSender::PathBatchSender(std::shared_ptr<PathBatchQueue> queue) : queue_(std::move(queue)) {
    queue_->add_sender();
}

PathBatchSender::PathBatchSender(const PathBatchSender& other) : PathBatchSender(other.queue_) {}

PathBatchSender::~PathBatchSender() { queue_->drop_sender(); }

// ---- RescanRequest ---------------------------------------------------------------------------------

void RescanRequest::signal() {
    std::unique_lock lock(core_.mutex);
    // A flag, not a count: several signals before a take grant one rescan.
    permit_ = true;
    core_.notify_listener(lock);
}

bool RescanRequest::has_permit() {
    std::lock_guard lock(core_.mutex);
    return permit_;
}

bool RescanRequest::try_take() {
    std::lock_guard lock(core_.mutex);
    // Reads and clears in one step under the lock, so one permit can't be taken twice.
    return std::exchange(permit_, false);
}

void RescanRequest::attach(const std::shared_ptr<Wakeup>& wakeup) {
    std::lock_guard lock(core_.mutex);
    core_.listener = wakeup;
}

}  // namespace vantarel::app::background
