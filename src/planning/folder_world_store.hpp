#pragma once
// Writing a planned folder world into the local database, and the two steps around the planner that
// make that safe: bringing the managed root's top-level items into a scan, and telling whether two scans
// of one folder saw the same tree.
//
// The command that builds a world from a folder scans, merges, plans, scans and merges again, compares
// the two scans (any difference: FolderWorldChanged), persists with the second scan and then activates
// the new world, all inside its undoable change; nothing here takes the write gate.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "error/result.hpp"
#include "planning/folder_scan.hpp"
#include "planning/folder_world.hpp"
#include "storage/database/database.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::planning {

// More nodes than this after the managed items were merged in is FolderWorldTooLarge.
inline constexpr std::size_t kMaxFolderWorldNodes = 100'000;

// Adds the managed root's available top-level sources to `tree` (in place; nothing is written): an item
// inside the chosen folder marks its scanned node, one outside is appended as a node of its own. The
// listed nodes are sorted in node order into `tree.extra_nodes` and leave the rooms and their children,
// so the planner places them from that list only. Does nothing without a managed root.
// CorruptPath, PermissionDenied or InvalidFolder for the chosen folder, FolderWorldChanged,
// FolderWorldTooLarge, Database.
Result<void> load_managed_top_level_sources(const storage::LocalState& state, const std::string& chosen_folder,
                                            ScannedFolderTree& tree);

// Element-wise equality of two lists of the same length, in the order the fields are compared.
bool folder_scan_nodes_equal(const std::vector<ScannedNode>& a, const std::vector<ScannedNode>& b);
bool folder_scan_entries_equal(const std::vector<ScannedRoom>& a, const std::vector<ScannedRoom>& b);
// Whether two scans saw the same folder: skipped count, name, nodes, the three index lists, the rooms.
bool folder_scans_equal(const ScannedFolderTree& a, const ScannedFolderTree& b);

struct PersistedFolderWorld {
    std::string world_id;
    // The folder sources this call created, in creation order, each once; the caller removes exactly
    // these when it has to take the new world back.
    std::vector<std::string> inserted_source_ids;
};

// Re-checks every scanned item on disk, then in one "BEGIN IMMEDIATE" transaction writes the world last
// in the world list with its walls, floor lines, lights, cabinets and boxes, the sources behind the boxes,
// placement aliases, the managed root's references and the home room. FolderWorldChanged or
// ManagedRootMismatch when an item changed or lies where no folder world may reach; CorruptData,
// InvalidWorkspaceMetadata, Io, Database. A failure writes nothing.
Result<PersistedFolderWorld> persist_folder_world(const storage::LocalState& state, const ScannedFolderTree& tree,
                                                  const PlannedFolderWorld& plan, std::int64_t change_time);

// The source of one scanned item on the caller's transaction: the stored one (refreshed) when its
// locator is known, else a new portable one. Gives the id and whether it was inserted.
// ManagedRootMismatch for a known source of the other kind or scope, FolderWorldChanged when it is not
// the source the node stands for, CorruptData, InvalidWorkspaceMetadata, Database.
Result<std::pair<std::string, bool>> register_planned_folder_source(storage::Connection& connection,
                                                                    const storage::LocalState& state,
                                                                    const ScannedNode& node, std::int64_t change_time);

}  // namespace vantarel::planning
