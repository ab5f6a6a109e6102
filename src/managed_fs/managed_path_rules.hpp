#pragma once
// Which paths take part in the managed-root mirror: the check of the root itself, the normalisation
// of paths reported as changed (by the watcher or by the program's own saves), the exclusions, and the
// selections of vanished paths and of worlds whose local content folder changed. Paths are compared
// component by component, never as text. Blocking file-system queries; no state.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "error/result.hpp"

namespace vantarel::managed_fs {

// The root's own metadata (links not followed): Io when it cannot be read, ManagedLinkBlocked for a
// link, InvalidFolder for anything but a folder, ManagedRootMismatch when it is not written in its
// canonical form.
Result<void> validate_managed_root(const std::filesystem::path& root);

// A changed path as the mirror knows it: the canonical form of an existing path (a link becomes its
// target), or the canonical parent joined with the name of one that vanished; none unless the result
// lies strictly inside the root.
std::optional<std::filesystem::path> managed_event_path_under_root(const std::filesystem::path& root,
                                                                   const std::filesystem::path& path);

// Everything inside a top-level entry named "Trash" (ASCII case ignored) or one of the root's reserved
// names is left out of the mirror; deeper folders of those names are ordinary.
bool is_excluded_from_managed_sync(const std::filesystem::path& root, const std::filesystem::path& path);

// The changed paths that no longer exist, normalised, in input order.
std::vector<std::filesystem::path> collect_vanished_event_paths(const std::vector<std::filesystem::path>& paths,
                                                                const std::filesystem::path& root);

// The changed paths that the mirror follows, normalised and not excluded, in input order.
std::vector<std::filesystem::path> collect_syncable_event_paths(const std::vector<std::filesystem::path>& paths,
                                                                const std::filesystem::path& root);

// Adds the id of every world whose folder directly below the root's "local-worlds" is or holds one of
// the paths; anything else adds nothing.
void collect_local_world_ids(const std::vector<std::filesystem::path>& paths, const std::filesystem::path& root,
                             std::set<std::string>& ids);

}  // namespace vantarel::managed_fs
