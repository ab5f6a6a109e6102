/*
 * Builds scanned trees without reading a disk. Nodes are appended to `tree.nodes` and linked by
 * index, so the links stay valid when the vector reallocates. A node has to be added before its
 * index can go into the top-level list or a room.
 */
#pragma once
// Scanned trees built in memory, for planner tests and benchmarks.

#include <string>
#include <vector>

#include "planning/folder_scan.hpp"

namespace vantarel::planning::testing {

inline std::size_t add_node(ScannedFolderTree& tree, std::string name, bool is_file, BoxSize size,
                            FileCategory category = FileCategory::Document,
                            std::optional<std::int64_t> modified_at = 0) {
    ScannedNode node;
    node.source.display_name = std::move(name);
    // The name is read back from the node because `name` has been moved from. Paths are flat, so
    // equal names give equal paths, as when `add_top_files` runs twice on one tree.
    node.canonical_path = "/scan/" + node.source.display_name;
    node.is_file = is_file;
    node.size = size;
    node.category = category;
    node.modified_at = modified_at;
    tree.nodes.push_back(std::move(node));
    return tree.nodes.size() - 1;
}

inline void add_top_files(ScannedFolderTree& tree, std::size_t count, BoxSize size = BoxSize::Normal) {
    for (std::size_t i = 0; i < count; ++i)
        tree.top_level_files.push_back(add_node(tree, "file " + std::to_string(i), true, size));
}

// A top-level folder with its files; sizes cycle through the given list.
inline void add_room(ScannedFolderTree& tree, std::string name, std::size_t files,
                     const std::vector<BoxSize>& sizes = {BoxSize::Normal},
                     FileCategory category = FileCategory::Image) {
    ScannedRoom room;
    room.name = name;
    room.folder_node = add_node(tree, name, false, BoxSize::Normal, category);
    room.dominant_category = category;
    // `sizes` must not be empty when there are files, since its length is the divisor. With
    // {Normal, Wide}, three files become Normal, Wide, Normal.
    for (std::size_t i = 0; i < files; ++i)
        room.child_nodes.push_back(
            add_node(tree, name + " item " + std::to_string(i), true, sizes[i % sizes.size()], category));
    tree.rooms.push_back(std::move(room));
}

}  // namespace vantarel::planning::testing
