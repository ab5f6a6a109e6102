/*
 * Renames, moves, trashes and restores entries below the managed root. A single move opens the
 * root, opens the entry through the gate, settles its new place as a ManagedChild with a folder
 * and a name, and leaves the change on disk to move_and_resolve. The trash operations may have to
 * create their folder first, so a Trash record carries the new folder's identity and lets a failed
 * operation take it away again. A restore is the same move with the two paths of a TrashedEntry
 * exchanged. Nothing is kept between calls.
 */
#include "managed_fs/managed_moves.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "managed_fs/managed_disk_steps.hpp"
#include "managed_fs/managed_entries.hpp"
#include "managed_fs/managed_handles.hpp"
#include "managed_fs/managed_paths.hpp"
#include "managed_fs/os_failure.hpp"
#include "platform/file_calls.hpp"
#include "util/path_components.hpp"
#include "util/unicode.hpp"

namespace vantarel::managed_fs {
namespace {

namespace fs = std::filesystem;
using managed_steps::EntryIdentity;

// The entry's own name as text; a name that is not UTF-8 cannot be given to a new place.
Result<std::string> entry_name(const fs::path& path) {
    std::string name = path.filename().string();
    if (name.empty() || !util::is_valid_utf8(name)) return fail(ErrorKind::InvalidManagedName);
    return name;
}

// Moves `from` to `to` and resolves the result through the gate; a refused result is moved back.
Result<fs::path> move_and_resolve(const ManagedRootHandle& root, const ManagedChild& from, const ManagedChild& to) {
    VANTAREL_TRY(managed_steps::move_entry(from, to));
    auto moved = open_managed_entry(root, to.path(), false);
    // The gate's error is handed to move_back, and what that gives back is what the caller sees.
    if (!moved) return Unexpected(managed_steps::move_back(from, to, std::move(moved).error()));
    return std::move(moved->path);
}

// The trash folder for one operation, and whether this operation made it.
struct Trash {
    ManagedEntry folder;
    // Empty when the folder was already there; such a folder is never removed after a failure.
    std::optional<EntryIdentity> made;
};

// Looks for the name directly below the root and creates the folder only when nothing is there.
// join_managed_child lets "Trash" through because it is not one of the reserved names refused
// there.
Result<Trash> find_or_make_trash(const ManagedRootHandle& root) {
    const fs::path path = VANTAREL_TRY(join_managed_child(root.path, root.path, kManagedTrashName));
    const std::string name(kManagedTrashName);
    struct stat info {};
    // Links are not followed, so a link named "Trash" is seen as a link and refused instead of
    // leading entries to its target.
    if (::fstatat(root.handle.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(info.st_mode)) return fail(ErrorKind::ManagedLinkBlocked);
        return Trash{VANTAREL_TRY(open_managed_directory(root, path)), std::nullopt};
    }
    // Only ENOENT shows that the name is free; after another error nothing is created.
    if (errno != ENOENT) return os_failure(errno);
    if (platform::make_folder_at(root.handle.get(), name.c_str(), 0777) != 0) return os_failure(errno);
    // The place holds a handle of its own, so the root's descriptor is duplicated and the root
    // keeps its own.
    ManagedChild place{root.path, platform::FileHandle(::fcntl(root.handle.get(), F_DUPFD_CLOEXEC, 0)), name};
    platform::FileHandle handle(::openat(root.handle.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!handle.valid()) return os_failure(errno);
    // Removal is tied to this identity and not to the name alone, since another folder could have
    // taken the name by then.
    const EntryIdentity made = VANTAREL_TRY(managed_steps::identity_of(handle.get()));
    // The result of the removal is dropped, so that the caller gets the error that made it
    // necessary.
    const auto undo_and_fail = [&](CoreError error) -> Result<Trash> {
        (void)managed_steps::remove_if_same(place, made, true);
        return Unexpected(std::move(error));
    };
    // The root is flushed before anything is moved into the new folder, whose own entry lives in
    // the root.
    if (auto flushed = managed_steps::flush_folder(root.handle, root.path); !flushed)
        return undo_and_fail(std::move(flushed).error());
    auto opened = open_managed_entry(root, path, false);
    if (!opened) return undo_and_fail(std::move(opened).error());
    return Trash{std::move(*opened), made};
}

// A trash folder this operation made goes again when the operation failed, while it is still empty.
void drop_trash_if_made(const ManagedRootHandle& root, const Trash& trash) {
    if (!trash.made) return;
    ManagedChild place{root.path, platform::FileHandle(::fcntl(root.handle.get(), F_DUPFD_CLOEXEC, 0)),
                       std::string(kManagedTrashName)};
    (void)managed_steps::remove_if_same(place, *trash.made, true);
}

// The entry's own name in the trash when free, else its first free copy name.
Result<ManagedChild> unique_trash_place(const Trash& trash, const std::string& name, bool is_file) {
    // Three answers are possible: an empty optional for a taken name, a child for a free one, and
    // an error when the folder cannot be asked. Links are not followed, so a dangling link counts
    // as taken.
    const auto free_place = [&](const std::string& candidate) -> Result<std::optional<ManagedChild>> {
        struct stat info {};
        if (::fstatat(trash.folder.handle.get(), candidate.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            return std::optional<ManagedChild>();
        if (errno != ENOENT) return os_failure(errno);
        platform::FileHandle handle(::fcntl(trash.folder.handle.get(), F_DUPFD_CLOEXEC, 0));
        if (!handle.valid()) return os_failure(errno);
        return std::optional<ManagedChild>(ManagedChild{trash.folder.path, std::move(handle), candidate});
    };
    if (auto place = VANTAREL_TRY(free_place(name))) return std::move(*place);
    // Runs only when the plain name is taken. The counters 1, 2, 3 and so on are tried up to and
    // including kLastNameCounter; when all of those names are taken, the move is refused.
    for (std::uint32_t counter = 1; counter <= kLastNameCounter; ++counter) {
        const std::string candidate = VANTAREL_TRY(numbered_name_candidate(name, counter, is_file));
        if (auto place = VANTAREL_TRY(free_place(candidate))) return std::move(*place);
    }
    return fail(ErrorKind::ManagedDestinationExists);
}

// Steps 4 to 9 of a trash move, once the entry and the trash folder are open.
Result<TrashedEntry> move_into_trash(const ManagedRootHandle& root, const Trash& trash, const ManagedEntry& entry) {
    if (util::path_lies_under(entry.path, trash.folder.path)) return fail(ErrorKind::ManagedRootProtected);
    const std::string name = VANTAREL_TRY(entry_name(entry.path));
    const ManagedChild from = VANTAREL_TRY(open_managed_parent(root, entry));
    const ManagedChild to = VANTAREL_TRY(unique_trash_place(trash, name, !entry.is_directory));
    fs::path trashed = VANTAREL_TRY(move_and_resolve(root, from, to));
    return TrashedEntry{entry.path, std::move(trashed)};
}

}  // namespace

Result<fs::path> rename_managed_entry_on_disk(const fs::path& managed_root, const fs::path& path,
                                              std::string_view new_name) {
    const ManagedRootHandle root = VANTAREL_TRY(open_managed_root(managed_root));
    const ManagedEntry entry = VANTAREL_TRY(open_managed_entry(root, path, false));
    const ManagedChild from = VANTAREL_TRY(open_managed_parent(root, entry));
    // A new name is judged by the rules for typed names before the destination's general rules, so that one
    // that is only too long is told so.
    if (entry.path.filename() != fs::path(new_name)) VANTAREL_TRY(validate_new_managed_name(new_name));
    const ManagedChild to = VANTAREL_TRY(open_managed_child(root, from.folder, new_name));
    // Has to come before the check for a free name, which the entry itself would fail.
    if (util::same_path(to.path(), entry.path)) return entry.path;
    // The entry's own name skipped the first check, so this one makes sure that nothing is moved
    // to a name that breaks the rules for typed names.
    VANTAREL_TRY(validate_new_managed_name(new_name));
    VANTAREL_TRY(ensure_child_absent(to));
    return move_and_resolve(root, from, to);
}

Result<fs::path> move_managed_entry_on_disk(const fs::path& managed_root, const fs::path& path,
                                            const fs::path& destination) {
    const ManagedRootHandle root = VANTAREL_TRY(open_managed_root(managed_root));
    const ManagedEntry entry = VANTAREL_TRY(open_managed_entry(root, path, false));
    ManagedEntry folder = VANTAREL_TRY(open_managed_directory(root, destination));
    // Compares components, not text: "/w/a" cannot go into "/w/a" or "/w/a/b", but it can go into
    // "/w/ab".
    if (util::path_lies_under(folder.path, entry.path)) return fail(ErrorKind::InvalidManagedMove);
    const std::string name = VANTAREL_TRY(entry_name(entry.path));
    const ManagedChild to = VANTAREL_TRY(open_managed_child(root, folder.path, name));
    if (util::same_path(to.path(), entry.path)) return entry.path;
    VANTAREL_TRY(ensure_child_absent(to));
    const ManagedChild from = VANTAREL_TRY(open_managed_parent(root, entry));
    return move_and_resolve(root, from, to);
}

// Makes the checks of apply_managed_rename without the move. The entry's present path is refused
// as a target, because the entry itself occupies it.
Result<ManagedRenamePlan> plan_managed_rename(const fs::path& managed_root, const fs::path& path,
                                              const fs::path& target) {
    const ManagedRootHandle root = VANTAREL_TRY(open_managed_root(managed_root));
    const ManagedEntry entry = VANTAREL_TRY(open_managed_entry(root, path, false));
    // The target is split into a folder and a name and needs both: "/w/a/" has no name, and
    // "x.txt" has no folder.
    if (!target.has_filename() || !target.has_parent_path()) return fail(ErrorKind::ManagedRootMismatch);
    const std::string name = VANTAREL_TRY(entry_name(target));
    const ManagedChild to = VANTAREL_TRY(open_managed_child(root, target.parent_path(), name));
    VANTAREL_TRY(ensure_child_absent(to));
    return ManagedRenamePlan{entry.path, to.path()};
}

// Repeats the checks of the plan instead of relying on them, since the disk may have changed after
// planning.
Result<void> apply_managed_rename(const fs::path& managed_root, const fs::path& path, const fs::path& target) {
    const ManagedRootHandle root = VANTAREL_TRY(open_managed_root(managed_root));
    const ManagedEntry entry = VANTAREL_TRY(open_managed_entry(root, path, false));
    if (!target.has_filename() || !target.has_parent_path()) return fail(ErrorKind::ManagedRootMismatch);
    const std::string name = VANTAREL_TRY(entry_name(target));
    const ManagedChild to = VANTAREL_TRY(open_managed_child(root, target.parent_path(), name));
    VANTAREL_TRY(ensure_child_absent(to));
    const ManagedChild from = VANTAREL_TRY(open_managed_parent(root, entry));
    VANTAREL_TRY(move_and_resolve(root, from, to));
    return {};
}

Result<TrashedEntry> move_managed_entry_to_trash(const fs::path& managed_root, const fs::path& path) {
    if (util::same_path(path, managed_root)) return fail(ErrorKind::ManagedRootProtected);
    const ManagedRootHandle root = VANTAREL_TRY(open_managed_root(managed_root));
    // Opened before the trash is looked for, so that a missing or refused entry does not cause a
    // trash folder to be made.
    const ManagedEntry entry = VANTAREL_TRY(open_managed_entry(root, path, false));
    const Trash trash = VANTAREL_TRY(find_or_make_trash(root));
    auto trashed = move_into_trash(root, trash, entry);
    if (!trashed) drop_trash_if_made(root, trash);
    return trashed;
}

Result<std::vector<TrashedEntry>> trash_managed_entries(const fs::path& managed_root,
                                                        const std::vector<fs::path>& paths) {
    if (paths.empty()) return std::vector<TrashedEntry>();
    const ManagedRootHandle root = VANTAREL_TRY(open_managed_root(managed_root));
    std::vector<ManagedEntry> entries;
    entries.reserve(paths.size());
    // All entries are opened before the first move, so a missing one fails the selection while
    // nothing has changed yet.
    for (const fs::path& path : paths) entries.push_back(VANTAREL_TRY(open_managed_entry(root, path, false)));
    // Both orders of a pair are compared, so "/w/a" and "/w/a/b" are refused whichever comes
    // first. A path given twice counts as lying under itself and is refused as well.
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (std::size_t j = 0; j < entries.size(); ++j)
            if (i != j && util::path_lies_under(entries[i].path, entries[j].path))
                return fail(ErrorKind::InvalidManagedSelection);

    const Trash trash = VANTAREL_TRY(find_or_make_trash(root));
    std::vector<TrashedEntry> trashed;
    trashed.reserve(entries.size());
    // Each name is chosen against what the trash holds by then: after "/w/a/x.txt" has moved,
    // "/w/b/x.txt" finds its name taken and gets a numbered one.
    for (const ManagedEntry& entry : entries) {
        auto moved = move_into_trash(root, trash, entry);
        if (moved) {
            trashed.push_back(std::move(*moved));
            continue;
        }
        // Entries go back before the folder is dropped, because it is removed only while empty. If
        // one cannot go back, that error replaces the move's, and the trash folder stays with what
        // it holds.
        VANTAREL_TRY(restore_trashed_entries(managed_root, trashed));
        drop_trash_if_made(root, trash);
        return Unexpected(std::move(moved).error());
    }
    return trashed;
}

Result<void> restore_trashed_entry(const fs::path& managed_root, const TrashedEntry& record) {
    const ManagedRootHandle root = VANTAREL_TRY(open_managed_root(managed_root));
    const ManagedEntry entry = VANTAREL_TRY(open_managed_entry(root, record.trashed_path, false));
    if (!record.source_path.has_parent_path() || !record.source_path.has_filename())
        return fail(ErrorKind::ManagedRootMismatch);
    const std::string name = VANTAREL_TRY(entry_name(record.source_path));
    // The old folder is opened, not created, so a restore fails when that folder is gone.
    const ManagedChild to = VANTAREL_TRY(open_managed_child(root, record.source_path.parent_path(), name));
    VANTAREL_TRY(ensure_child_absent(to));
    const ManagedChild from = VANTAREL_TRY(open_managed_parent(root, entry));
    VANTAREL_TRY(move_and_resolve(root, from, to));
    return {};
}

Result<void> restore_trashed_entries(const fs::path& managed_root, const std::vector<TrashedEntry>& entries) {
    bool restored = true;
    // Only the fact of a failure is kept, not its error. An empty list succeeds, as happens when
    // the first move of a selection fails.
    for (auto back = entries.rbegin(); back != entries.rend(); ++back)
        if (!restore_trashed_entry(managed_root, *back)) restored = false;
    if (!restored) return fail(ErrorKind::UndoRestoreFailed);
    return {};
}

}  // namespace vantarel::managed_fs
