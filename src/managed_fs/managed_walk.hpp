#pragma once
// Reading the managed root into scanned entries: the whole root breadth first, or only a list of changed
// paths and everything inside the changed folders. Every folder is opened through the root's handle
// (beneath it, no link followed, no mount crossed), so a folder swapped for a link while the walk runs
// is not entered; a link, a mount point or a special file is passed over and counted. A walk only reads.

#include <filesystem>
#include <optional>
#include <vector>

#include "error/result.hpp"
#include "managed_fs/managed_walk_records.hpp"

namespace vantarel::managed_fs {

// The root folder's identity as it is now; Io when the root cannot be read.
Result<ManagedRootIdentity> read_managed_root_identity(const std::filesystem::path& root);

// The whole root (canonical), breadth first; output by depth, then name bytes, then locator hash. Keys
// that several entries share (the names of one hard-linked file) become each entry's locator key, and
// the entries inside take the new keys as parent and top-level keys. Io, ManagedLinkBlocked,
// InvalidFolder, ManagedRootMismatch (also for a root that is no longer `expected`),
// ManagedOperationTooLarge past kMaxManagedWalkEntries.
Result<ManagedWalkResult> walk_managed_root(const std::filesystem::path& root, const KnownKeysByHash& known,
                                            bool apply_exclusions,
                                            const std::optional<ManagedRootIdentity>& expected = std::nullopt);

// The changed paths (as reported: normalised, excluded, sorted and de-duplicated here) and everything
// inside the changed folders; output by depth, then name bytes. Errors as walk_managed_root.
Result<ManagedWalkResult> walk_managed_changed_paths(const std::filesystem::path& root,
                                                     const std::vector<std::filesystem::path>& changed,
                                                     const KnownKeysByPath& known,
                                                     const std::optional<ManagedRootIdentity>& expected = std::nullopt);

}  // namespace vantarel::managed_fs
