#pragma once
// Changing where an existing entry below the managed root lives: renaming it in its folder, moving it
// into another managed folder or to a full path, moving entries to the "Trash" folder at the top of the
// root and back. A move never replaces what is at its destination, flushes both folders, and resolves
// the entry through the gate at its new place; when the gate refuses it there, it is moved back.

#include <filesystem>
#include <string_view>
#include <vector>

#include "error/result.hpp"

namespace vantarel::managed_fs {

// The trash folder's name directly below the managed root.
inline constexpr std::string_view kManagedTrashName = "Trash";

// One entry moved to the trash, kept by the caller so that the move can be undone.
struct TrashedEntry {
    std::filesystem::path source_path;   // canonical, before the move
    std::filesystem::path trashed_path;  // canonical, inside the trash
};

// The entry under `new_name` (validate_new_managed_name) in its folder; its own name gives its
// canonical path and changes nothing.
Result<std::filesystem::path> rename_managed_entry_on_disk(const std::filesystem::path& managed_root,
                                                           const std::filesystem::path& path,
                                                           std::string_view new_name);

// The entry under its own name in `destination`; already there: nothing changes. A folder into itself
// or below itself is InvalidManagedMove.
Result<std::filesystem::path> move_managed_entry_on_disk(const std::filesystem::path& managed_root,
                                                         const std::filesystem::path& path,
                                                         const std::filesystem::path& destination);

struct ManagedRenamePlan {
    std::filesystem::path entry;   // canonical
    std::filesystem::path target;  // joined and checked, free at the time of the check
};

// Whether the entry could move to the full path `target` now; nothing changes on disk.
Result<ManagedRenamePlan> plan_managed_rename(const std::filesystem::path& managed_root,
                                              const std::filesystem::path& path, const std::filesystem::path& target);

// Moves the entry to the full path `target` as planned by plan_managed_rename.
Result<void> apply_managed_rename(const std::filesystem::path& managed_root, const std::filesystem::path& path,
                                  const std::filesystem::path& target);

// The entry moved into the trash under its own name or the first free copy name. The root, the trash
// and anything in it are ManagedRootProtected.
Result<TrashedEntry> move_managed_entry_to_trash(const std::filesystem::path& managed_root,
                                                 const std::filesystem::path& path);

// Every entry of a selection moved to the trash, in order, or none: one inside another (or twice) is
// InvalidManagedSelection; when one move fails the others are put back, last first.
Result<std::vector<TrashedEntry>> trash_managed_entries(const std::filesystem::path& managed_root,
                                                        const std::vector<std::filesystem::path>& paths);

// A trashed entry moved back to where it was; its old folder must still exist and its old name be free.
Result<void> restore_trashed_entry(const std::filesystem::path& managed_root, const TrashedEntry& entry);

// Every entry of a trash step moved back, the last first, each tried even after one failed: taking back
// a step whose later part failed. UndoRestoreFailed when any stays in the trash.
Result<void> restore_trashed_entries(const std::filesystem::path& managed_root,
                                     const std::vector<TrashedEntry>& entries);

}  // namespace vantarel::managed_fs
