#pragma once
// Finding the managed folder behind a box, for the work that happens inside a managed folder box.

#include <filesystem>
#include <string_view>

#include "error/result.hpp"
#include "storage/startup/local_state.hpp"

namespace vantarel::storage {

struct ManagedBoxTarget {
    std::filesystem::path managed_root;  // as the state held it when the lookup began
    std::filesystem::path folder;        // the box's folder, as its source names it
};

// ReadOnlySource without a managed root (before any SQL), for a source that is not managed and for a
// managed file; NotFound without the box; then the source check of the folder (its failures pass
// through) and the path gate on it (ManagedRootMismatch, ManagedLinkBlocked, Io).
Result<ManagedBoxTarget> load_managed_box_target(const LocalState& state, std::string_view box_id);

}  // namespace vantarel::storage
