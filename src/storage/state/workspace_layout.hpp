#pragma once
// The active workspace layout: where the open workspace keeps its files and which device this is. The
// set-up step receives it from opening the workspace and hands it to the storage start-up unchanged.

#include "records/workspace/active_layout.hpp"

namespace vantarel::storage {

using WorkspaceLayout = records::workspace::ActiveWorkspaceLayout;

// The reserved metadata folder's name below the managed root.
inline constexpr const char* kMetadataFolderName = ".vantarel";

}  // namespace vantarel::storage
