#pragma once
// The path gate below the managed root and the name rules of entries inside it. Names follow the
// strictest platform a workspace may be opened on, so a folder made here can be opened everywhere.
// The gate works on handles (managed_handles.hpp); the path forms below are for callers that only need
// the answer or the canonical path. Answers hold for the moment of the call: a step that changes the
// disk takes the handles instead and acts on them.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"

namespace vantarel::managed_fs {

// "local-worlds", ".vantarel", or a name of at least 18 bytes beginning ".vantarel-publish-" and ending
// ".partial" (ASCII case ignored): the managed root's own entries, reserved directly below the root.
bool is_reserved_managed_name(std::string_view name);

// A workspace root keeps its own entries to itself: a copy, an archive, an export or an import of its
// tree leaves out the reserved names above and its "Trash" (ASCII case ignored), so that no package or
// copy carries the workspace's identities, history or deleted files. The same set stays out of the
// managed-root mirror.
bool is_workspace_own_name(std::string_view name);
// Whether a folder holding entries of these names is a workspace root of its own: it holds the
// reserved metadata folder (".vantarel", ASCII case ignored).
bool names_show_workspace_root(const std::vector<std::string>& names);
// Removes a workspace root's own names from the listing of a folder's entries, order kept: always when
// `is_workspace_root` (the managed root), otherwise when the names show a workspace root.
void leave_out_workspace_own_names(std::vector<std::string>& names, bool is_workspace_root);

// The name rules for a new entry name (UTF-8): no white space at either end, 1 to 240 bytes, no
// trailing space or ".", no control character or any of " * / : < > ? \ |, one plain component, no
// device name. InvalidManagedName.
Result<void> validate_managed_name(std::string_view name);
// The rules for a name the user gives an entry it creates or renames: the rules above, and no character
// that changes how the name shows without showing itself (util/format_characters.hpp). Names that
// arrive from disk or from peers keep the rules above only. InvalidManagedName; ManagedNameTooLong for a
// name longer than 240 bytes.
Result<void> validate_new_managed_name(std::string_view name);

// `directory`/`name` after the name rules; ManagedRootMismatch when it would lie outside the root or
// be a reserved name at its top level. Not canonical and not checked on disk.
Result<std::filesystem::path> join_managed_child(const std::filesystem::path& managed_root,
                                                 const std::filesystem::path& directory, std::string_view name);

// The components of a relative path below the managed root: empty and inner "." components are
// dropped; a root, "..", a leading ".", "trash" and a reserved name are refused. InvalidManagedName.
Result<std::vector<std::string>> parse_managed_relative_path(std::string_view text);

// The canonical path of an existing entry at `path`, which must lie below `managed_root` (the root
// itself only when allowed) outside the reserved top-level names, and be reached through no link,
// mount point or special file. ManagedRootMismatch for a path outside the root (also one holding "." or
// ".."), a reserved top-level name or the root where it is not allowed; ManagedLinkBlocked for a link,
// a mount point, a FIFO, a socket or a device; Io when an entry on the way cannot be read or is missing.
Result<std::filesystem::path> resolve_managed_path(const std::filesystem::path& managed_root,
                                                   const std::filesystem::path& path, bool allow_root);
// resolve_managed_path with the root allowed, the canonical path dropped.
Result<void> check_managed_path(const std::filesystem::path& managed_root, const std::filesystem::path& path);
// Whether the path (which must pass the gate, the root allowed) is the root itself.
Result<bool> managed_path_is_root(const std::filesystem::path& managed_root, const std::filesystem::path& path);
// As resolve_managed_path with the root allowed; anything but a folder is InvalidEntry.
Result<std::filesystem::path> resolve_managed_directory(const std::filesystem::path& managed_root,
                                                        const std::filesystem::path& path);
// As resolve_managed_directory, never the root (ManagedRootMismatch), and the folder must be empty:
// any entry, or a failure to read the first, is ManagedRollbackUnsafe.
Result<std::filesystem::path> resolve_empty_managed_directory(const std::filesystem::path& managed_root,
                                                              const std::filesystem::path& path);

}  // namespace vantarel::managed_fs
