#pragma once
// The single disk steps the managed operations share, each on folder handles. Internal to
// managed_fs.

#include <sys/types.h>

#include <string>
#include <vector>

#include "error/result.hpp"
#include "managed_fs/managed_handles.hpp"

namespace vantarel::managed_fs::managed_steps {

struct EntryIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const EntryIdentity&) const = default;
};

Result<EntryIdentity> identity_of(int fd);

// Flushes the names of `folder` (an O_PATH handle) to the disk.
Result<void> flush_folder(const platform::FileHandle& folder, const std::filesystem::path& folder_path);

// Removes `child` when its name still holds `made` (an empty folder when `is_folder`); anything else
// there is left alone. The folder is flushed afterwards.
Result<void> remove_if_same(const ManagedChild& child, const EntryIdentity& made, bool is_folder);

// Every name in `folder`, "." and ".." left out.
Result<std::vector<std::string>> list_names(int folder);
inline Result<std::vector<std::string>> list_names(const platform::FileHandle& folder) {
    return list_names(folder.get());
}

// Renames `from` to `to` without ever replacing, then flushes both folders, so that after a crash the
// entry is at one place or the other. When a flush fails the entry is put back (UndoRestoreFailed when
// that fails too) and the flush's failure is answered.
Result<void> move_entry(const ManagedChild& from, const ManagedChild& to);

// The answer to a move whose result the gate then refused: the entry goes back to `from` and the
// refusal is answered, or UndoRestoreFailed when it cannot go back.
CoreError move_back(const ManagedChild& from, const ManagedChild& to, CoreError refusal);

}  // namespace vantarel::managed_fs::managed_steps
