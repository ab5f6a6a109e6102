#pragma once
// Taking a recorded disk change back. A revert removes only what the command itself created, and only
// while it is exactly as the command left it (same content, same tree, still empty); anything changed
// since stays and the revert is ManagedRollbackUnsafe. What it removes is moved into staging first, so a
// failure half-way leaves the item whole where it was (UndoRestoreFailed when staging cannot be emptied
// afterwards). An entry the command moved into the trash comes back only while its fingerprint there is
// the one recorded; otherwise it stays in the trash. Blocking: run on the blocking pool.

#include <filesystem>
#include <vector>

#include "error/result.hpp"
#include "managed_fs/managed_disk_change.hpp"
#include "managed_fs/managed_moves.hpp"

namespace vantarel::managed_fs {

// The canonical path of the file `path` (root not allowed) while its content still has the SHA-256
// `digest`. A folder, or a file above the size of a new simple file (not read), is ManagedRollbackUnsafe.
Result<std::filesystem::path> verify_managed_file_fingerprint(const std::filesystem::path& managed_root,
                                                              const std::filesystem::path& path,
                                                              const ManagedDigest& digest);

// Removes a created file while its content is still `digest`.
Result<void> revert_created_file(const std::filesystem::path& managed_root, const std::filesystem::path& path,
                                 const ManagedDigest& digest);

// Removes a created tree (a copy, an archive or an extraction folder) while its fingerprint is still
// `fingerprint`.
Result<void> revert_created_tree(const std::filesystem::path& managed_root, const std::filesystem::path& path,
                                 const ManagedDigest& fingerprint);

// The places, before the delete, of trashed entries that a revert left in the trash: changed there or
// gone since, or their old place taken or its folder gone.
using KeptInTrash = std::vector<std::filesystem::path>;

// Takes the change back: a created folder while it is still empty, a created file or tree while it is
// unchanged, a rename by moving the entry back to its free previous path, a trashed entry by moving it
// back while its fingerprint is unchanged. A batch is first checked whole (nothing changes when a step
// cannot be taken back), then reverted from its last step to its first; a failure during that stops at
// once and leaves the steps already reverted as they are. A trashed entry that cannot come back never
// fails the revert: it stays in the trash, and the answer lists it.
Result<KeptInTrash> revert_managed_operation(const std::filesystem::path& managed_root,
                                             const ManagedDiskChange& change);

// Whether revert_managed_operation could take the change back now; nothing changes on disk.
Result<void> check_managed_operation_revertible(const std::filesystem::path& managed_root,
                                                const ManagedDiskChange& change);

// Entries moved to the trash by a command that can be undone.
struct TrashedForUndo {
    std::vector<TrashedEntry> entries;  // to put back when a later step of the command fails
    ManagedDiskChange change;           // a batch of one trashed-entry record per entry, in order
};

// Records entries a command has just moved to the trash, each with the fingerprint it has there. When
// one cannot be fingerprinted (a link inside it, something unreadable) every entry goes back and that
// failure is answered (UndoRestoreFailed when one cannot go back).
Result<TrashedForUndo> record_trashed_entries(const std::filesystem::path& managed_root,
                                              std::vector<TrashedEntry> entries);

}  // namespace vantarel::managed_fs
