#pragma once
// The managed folder behind a box, checked on disk against the managed root before a command changes
// anything inside it.

#include <filesystem>
#include <string_view>

#include "error/result.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::use_cases {

struct ManagedBoxTarget {
    std::filesystem::path managed_root;  // as the state held it when the lookup began
    std::filesystem::path folder;        // the box's folder, as its source names it
};

// ReadOnlySource without a managed root (before any SQL), for a source that is not managed and for a
// managed file; NotFound without the box; then the source check of the folder (its failures pass
// through) and the path gate on it (ManagedRootMismatch, ManagedLinkBlocked, Io).
Result<ManagedBoxTarget> load_managed_box_target(const storage::LocalState& state, std::string_view box_id);

}  // namespace vantarel::use_cases
