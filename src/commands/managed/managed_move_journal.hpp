#pragma once
// The entries a command has moved so far, in the order it moved them, so that a later failure can put
// them back (last first) and a success can hand them to undo as one batch of renames.

#include <filesystem>
#include <vector>

#include "error/result.hpp"
#include "managed_fs/managed_moves.hpp"
#include "storage/database/database.hpp"

namespace vantarel::commands {

struct EntryMove {
    std::filesystem::path old_path;
    std::filesystem::path new_path;
};
using MoveJournal = std::vector<EntryMove>;

// Puts the entries back, last first; the first that cannot go back stops it: UndoRestoreFailed.
inline Result<void> move_entries_back(const std::filesystem::path& managed_root, const MoveJournal& journal) {
    for (auto move = journal.rbegin(); move != journal.rend(); ++move)
        if (!managed_fs::apply_managed_rename(managed_root, move->new_path, move->old_path))
            return fail(ErrorKind::UndoRestoreFailed);
    return {};
}

// `failure` after the entries went back, or UndoRestoreFailed when they could not.
inline CoreError after_moving_back(const std::filesystem::path& managed_root, const MoveJournal& journal,
                                   CoreError failure) {
    if (auto back = move_entries_back(managed_root, journal); !back) return std::move(back).error();
    return failure;
}

// One rename record per move, in the order they were made.
inline storage::ManagedDiskChange journal_change(const MoveJournal& journal) {
    storage::BatchChange batch;
    for (const EntryMove& move : journal)
        batch.changes.push_back(storage::ManagedDiskChange{storage::RenameChange{move.new_path, move.old_path}});
    return storage::ManagedDiskChange{std::move(batch)};
}

}  // namespace vantarel::commands
