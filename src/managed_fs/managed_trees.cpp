/*
 * Copies and removes trees entry by entry through folder descriptors, so a folder renamed during
 * the walk does not send it to another path. Both single-item copies end in
 * stage_and_publish_copy, which picks a name, lets copy_tree_at fill a staging folder, takes the
 * fingerprint and publishes the result. The batch copy calls the in-place copy for each path and
 * uses the recorded paths and fingerprints to take earlier copies back. Removal either deletes in
 * place, children before their folder, or first moves the item into staging and discards it there.
 */
#include "managed_fs/managed_trees.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "managed_fs/folder_flags.hpp"
#include "managed_fs/managed_entries.hpp"
#include "managed_fs/managed_fingerprints.hpp"
#include "managed_fs/managed_paths.hpp"
#include "managed_fs/managed_reverts.hpp"
#include "managed_fs/managed_staging.hpp"
#include "managed_fs/os_failure.hpp"
#include "platform/file_calls.hpp"
#include "util/unicode.hpp"

namespace vantarel::managed_fs {
namespace fs = std::filesystem;

namespace {

// Fixed name of the copy inside its staging folder; the name it ends up with is settled only at
// publication.
constexpr const char* kStagedCopy = "copy";

// The node's own metadata; a link, pipe, socket or device is refused like a link (`relative`: its path
// below the item walked).
Result<struct stat> plain_node(int folder, const std::string& name, const std::string& relative) {
    struct stat st {};
    // Without AT_SYMLINK_NOFOLLOW a link would report the type of its target and pass the test
    // below as a plain file or folder.
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno_failure();
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return unfollowed_entry(st.st_mode, relative);
    return st;
}

Result<platform::FileHandle> open_child_folder(int folder, const std::string& name) {
    platform::FileHandle child(platform::open_entry_at(folder, name.c_str(), kFolderFlags));
    if (!child.valid()) {
        // These two codes mean the name is not a plain folder, for instance because a link took
        // its place after the caller read its metadata. Other codes stay ordinary I/O failures.
        if (errno == ELOOP || errno == ENOTDIR) return fail(ErrorKind::ManagedLinkBlocked);
        return errno_failure();
    }
    return child;
}

Result<std::vector<std::string>> sorted_children(int folder) {
    auto names = list_sorted_names(folder);
    if (!names) return Unexpected(CoreError::io(IoError::from_errno(names.error())));
    return std::move(*names);
}

Result<void> copy_file_at(int from_folder, const std::string& name, int to_folder, const std::string& to_name) {
    platform::FileHandle from(platform::open_entry_at(from_folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!from.valid()) {
        if (errno == ELOOP) return fail(ErrorKind::ManagedLinkBlocked);
        return errno_failure();
    }
    struct stat st {};
    if (::fstat(from.get(), &st) != 0) return errno_failure();
    // The type is tested again on the open descriptor, because the entry may have been replaced
    // since plain_node looked at it; this judges the very file whose bytes are read.
    if (!S_ISREG(st.st_mode)) return fail(ErrorKind::ManagedLinkBlocked);
    // The mask drops the file type and keeps the permission, set-ID and sticky bits: 0100664
    // becomes 0664. Under a umask of 022 the open below would create the file as 0644, and the
    // final fchmod brings it back to 0664. A read-only mode such as 0444 does not hinder the copy,
    // since it does not limit the descriptor that creates the file.
    const mode_t mode = st.st_mode & 07777;
    platform::FileHandle to(platform::open_entry_at(to_folder, to_name.c_str(),
                                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!to.valid()) {
        if (errno == EEXIST) return fail(ErrorKind::ManagedDestinationExists);
        return errno_failure();
    }
    // The file's attributes travel with it; the process umask must not take bits away.
    if (platform::copy_file_data(from.get(), to.get(), to_name.c_str()) < 0 || ::fchmod(to.get(), mode) != 0)
        return errno_failure();
    return {};
}

// The parent folder of `path` opened, and its last component.
Result<std::pair<platform::FileHandle, std::string>> open_parent(const fs::path& path) {
    const fs::path parent = path.parent_path();
    const std::string name = path.filename().string();
    // The name must denote an entry directly inside the opened parent. "notes" has no parent part,
    // "/a/b/" has an empty last component, and "." or ".." would name another folder, so all of
    // these are refused.
    if (parent.empty() || name.empty() || name == "." || name == "..") return fail(ErrorKind::ManagedRootMismatch);
    platform::FileHandle folder = VANTAREL_TRY(open_folder(parent));
    return std::pair{std::move(folder), name};
}

// Builds a copy of `name` in `from_folder` in a staging folder, fingerprints it there and renames it
// into `to_folder` under its next free copy name. The result's path is the gate's canonical form.
Result<CreatedTree> stage_and_publish_copy(const fs::path& managed_root, int from_folder, const std::string& name,
                                           bool is_folder, const fs::path& destination_folder) {
    platform::FileHandle destination = VANTAREL_TRY(open_folder(destination_folder));
    // Chosen before anything is created, so that a name the rules refuse or a full counter leaves the
    // disk as it was.
    VANTAREL_TRY(next_numbered_name(destination.get(), name, !is_folder));
    StagingFolder staging = VANTAREL_TRY(StagingFolder::create(managed_root));
    // The steps sit in a lambda so that a VANTAREL_TRY failing inside it returns here, not from
    // the whole function; success and failure alike then pass through end_with.
    auto finish = [&]() -> Result<CreatedTree> {
        VANTAREL_TRY(copy_tree_at(from_folder, name, staging.fd(), kStagedCopy));
        CreatedTree created;
        // Taken before publication, so the fingerprint describes the tree as it was copied, not as
        // someone may change it once it is visible.
        created.fingerprint = VANTAREL_TRY(managed_tree_digest_at(staging.fd(), kStagedCopy));
        // The name is asked for again at publication, because the one found earlier may have been
        // taken while the copy was running.
        created.path = VANTAREL_TRY(
            staging.publish_checked(kStagedCopy, destination.get(), managed_root, destination_folder,
                                    [&](unsigned) { return next_numbered_name(destination.get(), name, !is_folder); }));
        return created;
    };
    return staging.end_with(finish());
}

// `relative`: the node's path below the item the caller asked for, empty for that item itself (a
// workspace root there is copied without its own entries).
Result<void> copy_tree_below(int from_folder, const std::string& name, int to_folder, const std::string& to_name,
                             const std::string& relative) {
    const bool top = relative.empty();
    const struct stat st = VANTAREL_TRY(plain_node(from_folder, name, relative));
    struct stat existing {};
    // Here a successful lookup is the refusal, and even a dangling link counts as an occupant.
    // Only ENOENT lets the copy go on; an entry that appears after this check is still caught by
    // the EEXIST branches.
    if (::fstatat(to_folder, to_name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
        return fail(ErrorKind::ManagedDestinationExists);
    if (errno != ENOENT) return errno_failure();
    // plain_node has let through only folders and regular files, so whatever is not a folder is a
    // regular file.
    if (!S_ISDIR(st.st_mode)) return copy_file_at(from_folder, name, to_folder, to_name);

    // Unlike a file, a folder does not take over its source's mode. Giving it a mode such as 0555
    // at this point would keep its children from being created.
    if (platform::make_folder_at(to_folder, to_name.c_str(), 0777) != 0) {
        if (errno == EEXIST) return fail(ErrorKind::ManagedDestinationExists);
        return errno_failure();
    }
    platform::FileHandle from = VANTAREL_TRY(open_child_folder(from_folder, name));
    platform::FileHandle to = VANTAREL_TRY(open_child_folder(to_folder, to_name));
    std::vector<std::string> children = VANTAREL_TRY(sorted_children(from.get()));
    if (top) leave_out_workspace_own_names(children, false);
    // For an item "Notes" holding "a/b.txt", `relative` runs "", "a", "a/b.txt". The item's own
    // name never enters it, so it is empty at the top level only, which is what `top` relies on.
    for (const std::string& child : children)
        VANTAREL_TRY(copy_tree_below(from.get(), child, to.get(), child, top ? child : relative + "/" + child));
    return {};
}

}  // namespace

Result<void> copy_tree_at(int from_folder, const std::string& name, int to_folder, const std::string& to_name) {
    return copy_tree_below(from_folder, name, to_folder, to_name, std::string());
}

Result<ManagedTreeSize> check_managed_tree_size(const fs::path& path) { return measure_managed_tree(path); }

Result<void> remove_tree_at(int folder, const std::string& name) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno_failure();
    if (S_ISLNK(st.st_mode)) return fail(ErrorKind::ManagedLinkBlocked);
    if (S_ISDIR(st.st_mode)) {
        platform::FileHandle child = VANTAREL_TRY(open_child_folder(folder, name));
        for (const std::string& entry : VANTAREL_TRY(sorted_children(child.get())))
            VANTAREL_TRY(remove_tree_at(child.get(), entry));
    }
    // A folder can be removed only once it is empty, so the loop above has to finish first. The
    // flag must match the type: AT_REMOVEDIR for a folder, 0 for anything else.
    if (platform::remove_entry_at(folder, name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0)
        return errno_failure();
    return {};
}

Result<void> remove_managed_tree_staged(const fs::path& managed_root, const fs::path& path) {
    auto [folder, name] = VANTAREL_TRY(open_parent(path));
    // A link below the item stops the removal before anything moves.
    VANTAREL_TRY(measure_managed_tree(path));
    StagingFolder staging = VANTAREL_TRY(StagingFolder::create(managed_root));
    VANTAREL_TRY(staging.take_back(folder.get(), name));
    // Failures of the earlier steps keep their own kind; only a failed discard becomes
    // UndoRestoreFailed.
    if (!staging.discard()) return fail(ErrorKind::UndoRestoreFailed);
    return {};
}

Result<CreatedTree> copy_managed_entry_in_place(const fs::path& managed_root, const fs::path& path) {
    const fs::path source = VANTAREL_TRY(resolve_managed_path(managed_root, path, false));
    // The parent of "/" is "/" itself, so the second test catches a source that has no folder to
    // hold its copy.
    if (!source.has_parent_path() || source.parent_path() == source) return fail(ErrorKind::ManagedRootMismatch);
    const fs::path parent = VANTAREL_TRY(resolve_managed_path(managed_root, source.parent_path(), true));
    const std::string name = source.filename().string();
    if (name.empty() || !util::is_valid_utf8(name)) return fail(ErrorKind::InvalidManagedName);
    platform::FileHandle parent_fd = VANTAREL_TRY(open_folder(parent));
    const struct stat st = VANTAREL_TRY(plain_node(parent_fd.get(), name, std::string()));
    // Measured before staging starts, so a tree that is refused costs no copying.
    VANTAREL_TRY(check_managed_tree_size(source));
    return stage_and_publish_copy(managed_root, parent_fd.get(), name, S_ISDIR(st.st_mode), parent);
}

Result<CreatedTree> copy_managed_entry_on_disk(const fs::path& managed_root, const fs::path& source) {
    // The source may lie outside the managed root, so it is not resolved against it; the root
    // serves only for staging and as the destination.
    auto [from, name] = VANTAREL_TRY(open_parent(source));
    const struct stat st = VANTAREL_TRY(plain_node(from.get(), name, std::string()));
    VANTAREL_TRY(check_managed_tree_size(source));
    if (!util::is_valid_utf8(name)) return fail(ErrorKind::InvalidManagedName);
    return stage_and_publish_copy(managed_root, from.get(), name, S_ISDIR(st.st_mode), managed_root);
}

Result<std::vector<CreatedTree>> copy_managed_entries_on_disk(const fs::path& managed_root,
                                                              const std::vector<fs::path>& paths) {
    std::vector<CreatedTree> copies;
    for (const fs::path& path : paths) {
        // A path listed twice is copied twice. An empty list gives an empty result.
        auto copy = copy_managed_entry_in_place(managed_root, path);
        if (copy) {
            copies.push_back(std::move(*copy));
            continue;
        }
        // With paths A, B, C and a failure at C, the copy of B is reverted, then that of A, and
        // C's error is returned. If reverting B fails, the loop stops there: A's copy stays and
        // UndoRestoreFailed takes the place of C's error.
        for (auto earlier = copies.rbegin(); earlier != copies.rend(); ++earlier)
            if (!revert_created_tree(managed_root, earlier->path, earlier->fingerprint))
                return fail(ErrorKind::UndoRestoreFailed);
        return Unexpected(std::move(copy).error());
    }
    return copies;
}

}  // namespace vantarel::managed_fs
