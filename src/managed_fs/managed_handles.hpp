#pragma once
// Handles below the managed root. Every managed disk step starts from the root's own O_PATH handle and
// acts on the handle of the folder it changes (mkdirat, openat with O_EXCL, renameat2 without
// replacing, unlinkat), never on path text: a folder that another program swaps for a link after the
// gate checked it is not followed. Lookups go through openat2 with RESOLVE_BENEATH, RESOLVE_NO_SYMLINKS
// and RESOLVE_NO_XDEV (one component at a time with O_NOFOLLOW on a kernel without it); a symbolic
// link, a mount point, a FIFO, a socket or a device on the way is ManagedLinkBlocked. Canonical paths
// come from the open handle.

#include <filesystem>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "platform/file_handle.hpp"

namespace vantarel::managed_fs {

// The managed root held open for one operation. Opening it confirms that the folder still has the
// canonical path the local state holds: a root renamed since start-up is ManagedRootMismatch.
struct ManagedRootHandle {
    std::filesystem::path path;   // canonical, exactly as the local state holds it
    platform::FileHandle handle;  // O_PATH | O_DIRECTORY
};

// An existing entry below the root (or the root itself where allowed), opened through the gate.
struct ManagedEntry {
    std::filesystem::path path;   // canonical, read from the handle
    platform::FileHandle handle;  // O_PATH, never a link
    bool is_directory = false;    // otherwise a regular file
};

// A place for a new or moved entry: a folder opened through the gate and one checked name in it.
struct ManagedChild {
    std::filesystem::path folder;        // canonical
    platform::FileHandle folder_handle;  // O_PATH | O_DIRECTORY
    std::string name;                    // passed the name rules; no reserved name at the top level
    std::filesystem::path path() const { return folder / name; }
};

// The path the kernel reports for an open handle: every link resolved, as the entry is now named.
Result<std::filesystem::path> canonical_path_of(int fd);

// The root for one operation.
Result<ManagedRootHandle> open_managed_root(const std::filesystem::path& managed_root);

// `path` (absolute, below the root) opened through the gate; see resolve_managed_path for the refusals.
Result<ManagedEntry> open_managed_entry(const ManagedRootHandle& root, const std::filesystem::path& path,
                                        bool allow_root);

// As open_managed_entry, the root allowed; anything but a folder is InvalidEntry.
Result<ManagedEntry> open_managed_directory(const ManagedRootHandle& root, const std::filesystem::path& path);

// The folder `directory` opened as by open_managed_directory and `name` joined to it under the name
// rules (InvalidManagedName) and the reserved top-level names (ManagedRootMismatch).
Result<ManagedChild> open_managed_child(const ManagedRootHandle& root, const std::filesystem::path& directory,
                                        std::string_view name);

// The folder that holds `entry` and its name in it; the root has none (ManagedRootMismatch).
Result<ManagedChild> open_managed_parent(const ManagedRootHandle& root, const ManagedEntry& entry);

// Nothing at `child` yet, links not followed (a dangling link counts): ManagedDestinationExists.
Result<void> ensure_child_absent(const ManagedChild& child);

}  // namespace vantarel::managed_fs
