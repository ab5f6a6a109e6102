#pragma once
// The file behind an open workspace item, as far as the document readers need it: the item's kind and
// box, and the file it names inside that box (the box's own file, or a file below the box's folder).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/startup/local_state.hpp"
#include "storage/workspace_session/workspace_item_sources.hpp"

namespace vantarel::commands {

using storage::WorkspaceItemSource;

// The item's row; none: NotFound; a kind outside the known ones: CorruptData.
Result<WorkspaceItemSource> load_workspace_item(const storage::LocalState& state, std::string_view item_id);

// Without a source reference the box's file source (a folder source: InvalidFile); with one, the file it
// names below the box's folder: no such reference EntryMissing, a stored path that is not plain
// InvalidWorkspaceItem, a canonical path outside the folder or without a file name EntryOutsideSource.
Result<std::filesystem::path> resolve_workspace_source_ref(const storage::LocalState& state,
                                                           const WorkspaceItemSource& item);

}  // namespace vantarel::commands
