#pragma once
// The one-time repair that brings a database written under older identity rules to the current ones:
// folder sources below the workspace folder re-keyed onto their portable ids (a page of sources a
// step), then every portable box given the placement intent that describes where it already stands (a
// batch of boxes a step). It is cut into short steps so that the synchronisation locks are held only
// briefly; the completion is recorded once and the repair never runs again on that database. An
// interrupted repair starts over at the next start: every step can be repeated without changing the
// result.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "error/result.hpp"
#include "portable/active_layout.hpp"
#include "storage/database/database.hpp"

namespace vantarel::portable::sync {

// Where the repair stands between steps; held by the caller only.
struct LogicalIdentityRepairProgress {
    std::optional<std::pair<std::int64_t, std::string>> source_cursor;  // (created_at, id) of the last page's last row
    bool sources_complete = false;
};

inline constexpr std::size_t kRepairSourcePage = 8;
inline constexpr std::size_t kRepairBoxBatch = 16;

// One step; true once the whole repair is complete and recorded. CorruptData or InvalidWorkspaceMetadata
// for a box whose payload cannot be read; the errors of the source repair; Database otherwise.
Result<bool> repair_portable_logical_identities(storage::DatabasePool& pool, const ActiveWorkspaceLayout& workspace,
                                                LogicalIdentityRepairProgress& progress);

// The operation id a box without a version is given in its start-up intent, the same on every device.
Result<std::string> startup_operation_id(std::string_view workspace_id, std::string_view box_id);

}  // namespace vantarel::portable::sync
