/*
 * Moves the contents of a managed folder up beside it and removes the folder, or puts all of that
 * back from a record. Listing comes first and yields sorted entries with their locators; the disk
 * step then moves those entries one at a time, rewriting each in place and noting its old and new
 * path in the plan. Restoring works from the plan alone, so the plan has to match the disk at
 * every point where a step can fail.
 */
#include "commands/boxes/placement/box_unpack_disk.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include "managed_fs/managed_entries.hpp"
#include "managed_fs/managed_moves.hpp"
#include "managed_fs/managed_paths.hpp"
#include "planning/folder_scan.hpp"
#include "util/text_case.hpp"
#include "util/unicode.hpp"

namespace vantarel::commands::placement {
namespace {

namespace fs = std::filesystem;

#if VANTAREL_TEST_HOOKS
// The function-local static is built on first use, and the reference lets the setter replace the
// same object the checkpoint reads. Until one is set it is an empty function, which tests false.
UnpackInterruption& interruption() {
    static UnpackInterruption hook;
    return hook;
}
#endif

void count_one(std::uint64_t& count) {
    if (count < std::numeric_limits<std::uint64_t>::max()) ++count;
}

CoreError io_error(int errno_value) { return CoreError::io(IoError::from_errno(errno_value)); }

}  // namespace

#if VANTAREL_TEST_HOOKS
void set_unpack_interruption(UnpackInterruption hook) { interruption() = std::move(hook); }
#endif

Result<void> unpack_checkpoint(std::string_view step) {
#if VANTAREL_TEST_HOOKS
    if (const auto& hook = interruption()) return hook(step);
#else
    (void)step;
#endif
    return {};
}

Result<ListedEntries> list_direct_entries(const fs::path& folder) {
    ListedEntries listed;
    std::error_code error;
    fs::directory_iterator items(folder, error);
    if (error) return Unexpected(CoreError::io(IoError::from_error_code(error)));
    // A failed increment turns the iterator into the end iterator, so the loop stops without an
    // error of its own; the check after the loop keeps a half-read folder from passing as a
    // complete list.
    for (const fs::directory_iterator end; items != end; items.increment(error)) {
        if (error) return Unexpected(CoreError::io(IoError::from_error_code(error)));
        const fs::path path = items->path();
        struct stat st;
        // lstat looks at the link itself; stat would follow it and let a link to a folder through
        // as a folder.
        if (::lstat(path.c_str(), &st) != 0) return Unexpected(io_error(errno));
        if (S_ISLNK(st.st_mode)) {
            count_one(listed.skipped);
            continue;
        }
        const bool is_file = !S_ISDIR(st.st_mode);
        if (is_file && planning::is_transient_editor_file_name(util::utf8_lossy(path.filename().string()))) {
            count_one(listed.skipped);
            continue;
        }
        // The locator canonicalises the path and confirms its kind by opening the item; an item that is
        // neither a folder nor a regular file, or that cannot be read, fails here and with it the whole
        // listing.
        storage::SourceLocator locator = VANTAREL_TRY(storage::resolve_source_locator(path, is_file, true));
        fs::path canonical(locator.native_locator);
        listed.entries.push_back(DirectEntry{std::move(canonical), std::move(locator), is_file});
    }
    if (error) return Unexpected(CoreError::io(IoError::from_error_code(error)));
    // The exact comparison settles names that differ only in case: "Readme" and "readme" tie when
    // lowered, then 'R' (0x52) sorts before 'r' (0x72), whatever order the directory gave.
    std::stable_sort(listed.entries.begin(), listed.entries.end(), [](const DirectEntry& a, const DirectEntry& b) {
        const auto lowered = util::compare_lowercased(a.locator.display_name, b.locator.display_name);
        if (lowered != 0) return lowered < 0;
        return a.locator.display_name < b.locator.display_name;
    });
    return listed;
}

// The partition is stable, so the kept entries stay in sorted order. With five entries of which
// two are reserved, the boundary lands at index 3 and 5 - 3 = 2 is returned.
std::uint64_t drop_reserved_root_entries(std::vector<DirectEntry>& entries) {
    const auto first_dropped = std::stable_partition(entries.begin(), entries.end(), [](const DirectEntry& entry) {
        return !entry.path.has_filename() || !managed_fs::is_reserved_managed_name(entry.path.filename().string());
    });
    const auto dropped = static_cast<std::uint64_t>(entries.end() - first_dropped);
    entries.erase(first_dropped, entries.end());
    return dropped;
}

Result<std::optional<UnpackDiskPlan>> unpack_folder_on_disk(const fs::path& root, const fs::path& folder,
                                                            std::vector<DirectEntry>& entries) {
    if (VANTAREL_TRY(managed_fs::managed_path_is_root(root, folder))) return std::optional<UnpackDiskPlan>();
    if (!folder.has_parent_path() || !folder.has_filename()) return fail(ErrorKind::ManagedRootMismatch);

    UnpackDiskPlan plan;
    plan.root = root;
    plan.folder = folder;
    plan.parent = VANTAREL_TRY(managed_fs::resolve_managed_directory(root, folder.parent_path()));
    plan.moves.reserve(entries.size());

    // Puts back what was done so far; a failing restore is the error reported.
    const auto undo_and_fail = [&plan](CoreError error) -> Result<std::optional<UnpackDiskPlan>> {
        if (auto restored = restore_unpacked_folder(plan); !restored) return Unexpected(std::move(restored).error());
        return Unexpected(std::move(error));
    };

    for (DirectEntry& entry : entries) {
        auto moved = managed_fs::move_managed_entry_on_disk(root, entry.path, plan.parent);
        if (!moved) return undo_and_fail(std::move(moved).error());
        if (*moved != entry.path) {
            // Recorded before the locator is resolved, so a failure there still undoes this move.
            // An entry whose path came back unchanged has nothing to undo and is not recorded.
            plan.moves.push_back(UnpackMove{entry.path, *moved});
            entry.path = *moved;
            auto located = storage::resolve_source_locator(entry.path, entry.is_file);
            if (!located) return undo_and_fail(std::move(located).error());
            entry.locator = std::move(*located);
        }
        if (auto go_on = unpack_checkpoint("moved"); !go_on) return undo_and_fail(std::move(go_on).error());
    }
    if (auto go_on = unpack_checkpoint("before_folder_removal"); !go_on) return undo_and_fail(std::move(go_on).error());
    if (auto removed = managed_fs::rollback_created_managed_folder(root, folder); !removed)
        return undo_and_fail(std::move(removed).error());
    // Set only once the removal has succeeded; a restore after a failed removal then skips
    // re-creating the folder.
    plan.folder_removed = true;
    return std::optional<UnpackDiskPlan>(std::move(plan));
}

Result<void> restore_unpacked_folder(UnpackDiskPlan& plan) {
    // The folder has to exist again before the renames can put entries into it. The flag is
    // cleared at once, so it still matches the disk if a rename then fails.
    if (plan.folder_removed) {
        if (!plan.folder.has_filename()) return fail(ErrorKind::ManagedRootMismatch);
        VANTAREL_TRY(
            managed_fs::create_managed_folder_on_disk(plan.root, plan.parent, plan.folder.filename().string()));
        plan.folder_removed = false;
    }
    for (auto move = plan.moves.rbegin(); move != plan.moves.rend(); ++move)
        VANTAREL_TRY(managed_fs::apply_managed_rename(plan.root, move->to, move->from));
    return {};
}

}  // namespace vantarel::commands::placement
