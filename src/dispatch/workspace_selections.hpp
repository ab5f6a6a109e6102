#pragma once
// The workspace-folder choices that wait for the user's confirmation, shared by the workspace commands.

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "portable/workspace_selection.hpp"

namespace vantarel::dispatch {

// The pending workspace-folder choices by identifier, and their identifiers in arrival order: at most
// the 8 most recent choices wait; an older one is pushed out. The two parts have a lock each; only the
// eviction holds both, the order lock first.
class WorkspaceSelectionState {
public:
    using Pending = portable::WorkspaceCandidate;
    static constexpr std::size_t kMaxPending = 8;

    void add(std::string id, Pending pending);
    // Removes and gives the candidate; an identifier used, pushed out or never given is none.
    std::optional<Pending> take(std::string_view id);
    // For tests (how many wait); defined only in builds with VANTAREL_TEST_HOOKS.
    std::size_t size() const;

private:
    mutable std::mutex candidates_mutex_;  // "workspace candidates"
    std::map<std::string, Pending, std::less<>> candidates_;
    std::mutex order_mutex_;  // "workspace selection order"
    std::deque<std::string> order_;
};

}  // namespace vantarel::dispatch
