/*
 * Keeps folder choices under their ids until each is taken once or pushed out by newer ones, with
 * a map for the lookup and a queue for the age.
 */
#include "dispatch/workspace_selections.hpp"

namespace vantarel::dispatch {

void WorkspaceSelectionState::add(std::string id, Pending pending) {
    {
        // This lock is released before the order lock is taken; holding both here would reverse
        // the eviction's lock order and could deadlock.
        std::lock_guard candidates(candidates_mutex_);
        candidates_.insert_or_assign(id, std::move(pending));
    }
    std::lock_guard order(order_mutex_);
    order_.push_back(std::move(id));
    while (order_.size() > kMaxPending) {
        const std::string oldest = std::move(order_.front());
        order_.pop_front();
        std::lock_guard candidates(candidates_mutex_);
        candidates_.erase(oldest);
    }
}

std::optional<WorkspaceSelectionState::Pending> WorkspaceSelectionState::take(std::string_view id) {
    // A used id keeps its place in the order until it is pushed out.
    std::lock_guard candidates(candidates_mutex_);
    auto it = candidates_.find(id);
    if (it == candidates_.end()) return std::nullopt;
    Pending out = std::move(it->second);
    candidates_.erase(it);
    return out;
}

#if VANTAREL_TEST_HOOKS
std::size_t WorkspaceSelectionState::size() const {
    std::lock_guard candidates(candidates_mutex_);
    return candidates_.size();
}
#endif

}  // namespace vantarel::dispatch
