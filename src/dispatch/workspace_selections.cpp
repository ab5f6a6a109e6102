#include <algorithm>

#include "dispatch/state_objects.hpp"

namespace vantarel::dispatch {

void WorkspaceSelectionState::add(std::string id, Pending pending) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = pending_.insert_or_assign(id, std::move(pending));
    if (inserted) order_.push_back(std::move(id));
}

std::optional<WorkspaceSelectionState::Pending> WorkspaceSelectionState::take(std::string_view id) {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(id);
    if (it == pending_.end()) return std::nullopt;
    Pending out = std::move(it->second);
    pending_.erase(it);
    order_.erase(std::find(order_.begin(), order_.end(), id));
    return out;
}

std::size_t WorkspaceSelectionState::size() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

}  // namespace vantarel::dispatch
