#pragma once
// Copying and removing whole trees below the managed root. Every entry is reached through its parent's
// open descriptor without following links; a link, pipe, socket or device anywhere stops the operation
// with ManagedLinkBlocked. Copies are built in a staging folder and appear under their name whole.
// Blocking: run on the blocking pool.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "error/result.hpp"
#include "managed_fs/managed_entry_properties.hpp"

namespace vantarel::managed_fs {

using ManagedTreeSize = TreeCounters;

// What a copy, an archive or an extraction created: its canonical path and its tree fingerprint.
struct CreatedTree {
    std::filesystem::path path;
    std::array<std::uint8_t, 32> fingerprint{};
};

// The strict measuring walk with the tree limits (100,000 entries, 64 GiB).
Result<ManagedTreeSize> check_managed_tree_size(const std::filesystem::path& path);

// Copies `name` in `from_folder` to the new entry `to_name` in `to_folder`: folders one level at a time in
// folder order, files with their content and permission bits. ManagedDestinationExists when anything is
// at the destination; a failure leaves what was copied before it.
Result<void> copy_tree_at(int from_folder, const std::string& name, int to_folder, const std::string& to_name);

// Removes `name` in `folder` with everything below it, children in folder order. A link is neither
// followed nor removed (ManagedLinkBlocked); the first failure stops the removal.
Result<void> remove_tree_at(int folder, const std::string& name);

// Removes a created item below the root after moving it into staging first, so that a failure half-way
// leaves it whole where it was. UndoRestoreFailed when it cannot be taken away.
Result<void> remove_managed_tree_staged(const std::filesystem::path& managed_root, const std::filesystem::path& path);

// A copy of the managed entry `path` in its own folder under its next free copy name.
Result<CreatedTree> copy_managed_entry_in_place(const std::filesystem::path& managed_root,
                                                const std::filesystem::path& path);
// A copy of any entry (inside the managed root or not) at the top of the managed root.
Result<CreatedTree> copy_managed_entry_on_disk(const std::filesystem::path& managed_root,
                                               const std::filesystem::path& source);
// Copies every entry in place, in order; when one fails the earlier copies are verified and removed,
// the last first, and that failure is returned (UndoRestoreFailed when an earlier copy cannot go).
Result<std::vector<CreatedTree>> copy_managed_entries_on_disk(const std::filesystem::path& managed_root,
                                                              const std::vector<std::filesystem::path>& paths);

}  // namespace vantarel::managed_fs
