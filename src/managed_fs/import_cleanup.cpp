/*
 * Prepares the folders that imports work in, recognizes what an import left behind, and removes
 * it. A clean-up first classifies the target by its parent and name, then checks that it is a
 * folder on disk, and only then deletes the tree, retrying while the error looks temporary. If
 * removal still fails, the failure is logged and a small record is written to the recovery folder.
 * Path comparisons work on normalized components, and folder preparation adds a second check on
 * resolved paths because a lexical comparison cannot see links.
 */
#include "managed_fs/import_cleanup.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "diagnostics/service.hpp"
#include "platform/durable_files.hpp"
#include "platform/file_calls.hpp"
#include "platform/file_handle.hpp"
#include "util/uuid.hpp"

namespace vantarel::managed_fs {
namespace fs = std::filesystem;
using records::CleanupTarget;

namespace {

// Waits between attempts: five tries in all, with at most 550 ms of sleeping.
constexpr std::chrono::milliseconds kRemoveRetryDelays[] = {
    std::chrono::milliseconds(25), std::chrono::milliseconds(75), std::chrono::milliseconds(150),
    std::chrono::milliseconds(300)};

// The path's components without empty ones (a trailing separator) and without "." steps.
std::vector<fs::path> components(const fs::path& path) {
    // Normalizing also folds ".." without looking at the disk: "/m/a/../b/" becomes "/", "m", "b".
    // The path comparisons below rest on this form.
    std::vector<fs::path> parts;
    for (const auto& part : path.lexically_normal())
        if (!part.empty() && part != ".") parts.push_back(part);
    return parts;
}

bool same_components(const fs::path& a, const fs::path& b) { return components(a) == components(b); }

// The path without its last component, whatever separators it ends with.
fs::path parent_of(const fs::path& path) {
    // "/m/x/" gives "/m", where parent_path() would give "/m/x". A path of one component or none
    // gives an empty path.
    const auto parts = components(path);
    fs::path parent;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) parent /= parts[i];
    return parent;
}

bool starts_with_components(const fs::path& path, const fs::path& prefix) {
    const auto p = components(path), f = components(prefix);
    // The size test comes first because std::equal reads as many components from `p` as `f` has.
    // Whole components are compared, so "/m/ab" does not start with "/m/a".
    return p.size() >= f.size() && std::equal(f.begin(), f.end(), p.begin());
}

Unexpected<CoreError> io_failure(std::string_view phase, std::string_view role, const fs::path& path, int error,
                                 std::string_view correlation_id) {
    // The error arrives as a plain number, so callers pass errno on directly after the failed
    // call, before another call can change it.
    return Unexpected(CoreError(StorageIoError::from_os_error("import", phase, role, path, IoError::from_errno(error),
                                                              std::string(correlation_id))));
}

// Makes one folder level: created when missing, refused when it is a link or not a folder.
Result<void> ensure_real_folder(const fs::path& path, std::string_view phase, std::string_view role,
                                std::string_view correlation_id) {
    struct stat info {};
    // lstat reports a link itself rather than what it points to, which is what lets the link test
    // below work.
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) return io_failure(phase, role, path, errno, correlation_id);
        // EEXIST is accepted because another process may have made the folder since the lstat. The
        // second lstat then judges whatever is there now.
        if (platform::make_folder(path.c_str(), 0700) != 0 && errno != EEXIST)
            return io_failure(phase, role, path, errno, correlation_id);
        if (::lstat(path.c_str(), &info) != 0) return io_failure(phase, role, path, errno, correlation_id);
    }
    if (S_ISLNK(info.st_mode)) return Unexpected(CoreError(ErrorKind::ManagedLinkBlocked));
    // No system call failed here, so ENOTDIR is supplied to describe the obstacle.
    if (!S_ISDIR(info.st_mode)) return io_failure(phase, role, path, ENOTDIR, correlation_id);
    return {};
}

Result<fs::path> resolved(const fs::path& path, std::string_view phase, std::string_view role,
                          std::string_view correlation_id) {
    std::error_code error;
    // canonical needs an existing path, so this runs after the folders are made. The error_code
    // form reports failure without throwing.
    fs::path canonical = fs::canonical(path, error);
    if (error) return io_failure(phase, role, path, error.value(), correlation_id);
    return canonical;
}

Result<fs::path> prepare_device_folder(const fs::path& managed_root, const fs::path& metadata_root,
                                       std::string_view area, std::string_view device_label, std::string_view phase,
                                       std::string_view role, std::string_view correlation_id) {
    // Checked before the label becomes a path component: a separator or ".." in it would lead to
    // another folder.
    if (!is_import_device_label(device_label)) return Unexpected(CoreError(ErrorKind::CorruptPath));
    const fs::path folder = metadata_root / std::string(area) / "imports" / std::string(device_label);
    VANTAREL_TRY(prepare_reserved_import_directory(managed_root, metadata_root, folder, phase, role, correlation_id));
    return folder;
}

// Removes everything below the open folder `dir` (which it closes), never leaving it through a link:
// entries are opened relative to their folder with O_NOFOLLOW, and a link is removed as an entry.
int remove_contents(int dir) {
    // On success the stream owns the descriptor and closedir releases it. On failure it is still
    // ours to close, with errno saved first because close may change it.
    DIR* listing = ::fdopendir(dir);
    if (!listing) {
        const int failure = errno;
        ::close(dir);
        return failure;
    }
    int failure = 0;
    while (dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        // Following ".." would climb out of the tree, and "." would recurse without end.
        if (name == "." || name == "..") continue;
        struct stat info {};
        if (::fstatat(dir, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            failure = errno;
            break;
        }
        if (S_ISDIR(info.st_mode)) {
            // The type was read a moment earlier. O_NOFOLLOW makes the open fail if the entry has
            // become a link since then.
            const int child =
                platform::open_entry_at(dir, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                failure = errno;
                break;
            }
            // The recursive call closes `child` whether it succeeds or not. It must finish first,
            // because a folder can be removed only when empty.
            if ((failure = remove_contents(child)) != 0) break;
            if (platform::remove_entry_at(dir, entry->d_name, AT_REMOVEDIR) != 0) {
                failure = errno;
                break;
            }
        } else if (platform::remove_entry_at(dir, entry->d_name, 0) != 0) {
            // The first failure ends the loop but still reaches closedir. Entries already removed
            // stay removed, so a later attempt has less to do.
            failure = errno;
            break;
        }
    }
    ::closedir(listing);
    return failure;
}

}  // namespace

int remove_tree(const fs::path& target) {
    const int dir = platform::open_entry(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return errno;
    // The folder itself goes last, once its contents are gone. A failure can therefore leave it
    // partly emptied.
    if (const int failure = remove_contents(dir); failure != 0) return failure;
    if (platform::remove_folder(target.c_str()) != 0) return errno;
    return 0;
}

bool is_import_device_label(std::string_view label) {
    return label == kLocalDeviceLabel || util::Uuid::parse_canonical(label).has_value();
}

fs::path ImportFolders::staging_parent() const { return metadata_root / "temporary" / "imports" / device_label; }
fs::path ImportFolders::recovery_directory() const { return metadata_root / "recovery" / "imports" / device_label; }

bool is_interrupted_import_leftover(std::string_view name, std::string_view device_label) {
    // An empty label would match every prefix below and so claim names that carry no device.
    if (device_label.empty()) return false;
    for (const std::string_view prefix : {kImportStagingPrefix, kPublicationPrefix}) {
        std::string_view rest = name;
        if (!rest.starts_with(prefix)) continue;
        rest.remove_prefix(prefix.size());
        if (!rest.starts_with(device_label)) continue;
        rest.remove_prefix(device_label.size());
        // The dash ends the label. For "local", ".vantarel-import-local-7.partial" leaves
        // "-7.partial" and matches, while ".vantarel-import-local2-7.partial" leaves "2-7.partial"
        // and does not.
        if (rest.starts_with('-') && rest.size() > kPartialSuffix.size() && rest.ends_with(kPartialSuffix)) return true;
    }
    return false;
}

bool is_transient_lock_error(const IoError& error) {
    // The raw number is tried first when there is one; the kind below also covers errors that
    // carry none.
    if (const auto code = error.raw_os_error(); code && (is_access_denied_errno(*code) || is_busy_errno(*code)))
        return true;
    const IoKind kind = error.kind();
    return kind == IoKind::WouldBlock || kind == IoKind::TimedOut || kind == IoKind::Interrupted;
}

bool any_path_at_or_under(const fs::path& path, bool exact_only, const std::vector<fs::path>& paths) {
    // The listed path is the longer one: for `path` "/m/a", a listed "/m/a/b" matches unless
    // `exact_only` is set. A listed "/m" does not match, and an empty list gives false.
    for (const auto& listed : paths)
        if (exact_only ? same_components(listed, path) : starts_with_components(listed, path)) return true;
    return false;
}

Result<void> prepare_reserved_import_directory(const fs::path& managed_root, const fs::path& metadata_root,
                                               const fs::path& target, std::string_view phase, std::string_view role,
                                               std::string_view correlation_id) {
    // These tests precede any change on disk. Since components() folds "..", a target such as
    // "/m/.vantarel/../x" counts as "/m/x" and is refused, as is the metadata folder itself.
    const auto metadata_parts = components(metadata_root);
    if (metadata_parts.empty() || metadata_parts.back() != ".vantarel" ||
        !same_components(parent_of(metadata_root), managed_root) || !starts_with_components(target, metadata_root) ||
        same_components(target, metadata_root))
        return Unexpected(CoreError(ErrorKind::ManagedRootMismatch));
    // One level at a time from the metadata folder down, so that a link on the way is refused.
    VANTAREL_TRY(ensure_real_folder(metadata_root, phase, role, correlation_id));
    fs::path level = metadata_root;
    const auto target_parts = components(target);
    // The target is known to start with the metadata path, so its remaining components begin at
    // this index. With "/m/.vantarel" (three parts) and "/m/.vantarel/temporary/imports/local"
    // (six), three levels are made.
    for (std::size_t i = metadata_parts.size(); i < target_parts.size(); ++i) {
        level /= target_parts[i];
        VANTAREL_TRY(ensure_real_folder(level, phase, role, correlation_id));
    }
    // All three paths are resolved, so a managed root that is itself reached through a link still
    // compares equal to the metadata folder's real parent.
    const fs::path root = VANTAREL_TRY(resolved(managed_root, phase, role, correlation_id));
    const fs::path metadata = VANTAREL_TRY(resolved(metadata_root, phase, role, correlation_id));
    const fs::path folder = VANTAREL_TRY(resolved(target, phase, role, correlation_id));
    if (!same_components(metadata.parent_path(), root) || !starts_with_components(folder, metadata))
        return Unexpected(CoreError(ErrorKind::ManagedRootMismatch));
    return {};
}

Result<fs::path> prepare_import_staging_parent(const fs::path& managed_root, const fs::path& metadata_root,
                                               std::string_view device_label, std::string_view correlation_id) {
    return prepare_device_folder(managed_root, metadata_root, "temporary", device_label, "prepare_staging_parent",
                                 "import staging parent", correlation_id);
}

Result<fs::path> prepare_import_recovery_directory(const fs::path& managed_root, const fs::path& metadata_root,
                                                   std::string_view device_label, std::string_view correlation_id) {
    return prepare_device_folder(managed_root, metadata_root, "recovery", device_label, "prepare_recovery_directory",
                                 "import recovery directory", correlation_id);
}

std::string_view cleanup_outcome_name(CleanupOutcome outcome) {
    switch (outcome) {
    case CleanupOutcome::Succeeded: return "succeeded";
    case CleanupOutcome::Failed: return "failed";
    case CleanupOutcome::SkippedUnsafeTarget: return "skipped_unsafe_target";
    }
    // Reached only for a value outside the enumerators, which is reported as a failure rather than
    // a success.
    return "failed";
}

// These words become part of the record's file name as well as its content, so changing one would
// make existing records unreachable under their computed path.
std::string_view cleanup_target_kind_name(CleanupTarget kind) {
    switch (kind) {
    case CleanupTarget::Staging: return "staging";
    case CleanupTarget::Publication: return "publication";
    case CleanupTarget::Published: return "published";
    }
    return "staging";
}

std::optional<CleanupTarget> import_cleanup_shape(const fs::path& target, const ImportFolders& folders) {
    const auto parts = components(target);
    // An empty path, or one that normalizes to ".", has no name to judge.
    if (parts.empty()) return std::nullopt;
    const std::string name = parts.back().string();
    const fs::path parent = parent_of(target);
    // A target in the staging parent is decided here, and the managed-root shapes below are not
    // tried for it. The parent includes the device label, so another device's staging folder does
    // not match.
    if (same_components(parent, folders.staging_parent()))
        return name.ends_with(kPartialSuffix) ? std::optional(CleanupTarget::Staging) : std::nullopt;
    if (!same_components(parent, folders.managed_root)) return std::nullopt;
    if (name.starts_with(kImportStagingPrefix) && name.size() >= kImportStagingPrefix.size() &&
        name.ends_with(kPartialSuffix))
        return CleanupTarget::Published;
    if (name.starts_with(kPublicationPrefix) && name.size() >= kPublicationPrefix.size() &&
        name.ends_with(kPartialSuffix))
        return CleanupTarget::Publication;
    // No suffix is required here, because a published folder has its final name. Callers must know
    // from elsewhere that the import was abandoned, since a kept world looks the same.
    if (name.starts_with(kPublishedWorldPrefix)) return CleanupTarget::Published;
    return std::nullopt;
}

// One path for each import and kind, so writing again replaces the earlier record, and a caller
// can find it without listing the folder.
fs::path import_cleanup_record_path(const fs::path& recovery_directory, std::string_view correlation_id,
                                    CleanupTarget kind) {
    return recovery_directory /
           (std::string(correlation_id) + "-" + std::string(cleanup_target_kind_name(kind)) + ".json");
}

bool write_import_cleanup_record(const fs::path& recovery_directory, CleanupTarget kind, std::string_view target_name,
                                 std::string_view correlation_id) {
    // Both values name files: a correlation identifier only in its canonical form, one plain name.
    if (!util::Uuid::parse_canonical(correlation_id) || !records::plain_component(target_name)) return false;
    records::ImportCleanupRecovery record;
    record.correlation_id = std::string(correlation_id);
    record.target_kind = std::string(cleanup_target_kind_name(kind));
    record.target_name = std::string(target_name);
    const std::string text = records::write_import_cleanup_recovery(record);

    std::error_code made;
    // Folders that already exist are not an error for create_directories, so a repeated failure
    // can reuse them.
    fs::create_directories(recovery_directory, made);
    if (made) return false;
    const fs::path final_path = import_cleanup_record_path(recovery_directory, correlation_id, kind);
    // Built from the import and kind alone, with no random part, so that a later attempt finds and
    // removes a remnant of an earlier one.
    const std::string temporary = "." + record.correlation_id + "-" + record.target_kind + std::string(kPartialSuffix);
    // Wrapped in a lambda so that a failure at any step arrives as one error and is logged in one
    // place below.
    auto written = [&]() -> Expected<void, IoError> {
        platform::FileHandle folder(
            platform::open_entry(recovery_directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.valid()) return Unexpected(IoError::last_os_error());
        // A temporary of the same name is what a process that ended mid-write left; it holds nothing.
        if (platform::remove_entry_at(folder.get(), temporary.c_str(), 0) != 0 && errno != ENOENT)
            return Unexpected(IoError::last_os_error());
        // The text is first written under the temporary name, which the callback supplies, and
        // takes the final name only in put_in_place.
        auto staged = platform::stage_file_at(
            folder.get(), final_path.filename().string(), text, 0666, std::nullopt, [&] { return temporary; }, 1);
        if (!staged) return Unexpected(std::move(staged).error());
        return staged->put_in_place(true);
    }();
    if (written) return true;
    auto failure = StorageIoError::from_os_error("import", "record_cleanup_recovery", "import recovery record",
                                                 final_path, written.error(), record.correlation_id);
    // The event says the clean-up failed, because without a record the leftover is not noted for
    // later.
    failure.cleanup_result = cleanup_outcome_name(CleanupOutcome::Failed);
    diagnostics::record_error_event("storage.import_cleanup.recovery_record", CoreError(std::move(failure)));
    return false;
}

CleanupOutcome clean_up_import_target(const fs::path& target, const ImportFolders& folders,
                                      const fs::path& recovery_directory, std::string_view correlation_id) {
    // The shape is settled before the disk is touched, and its kind is kept for the record written
    // if removal fails.
    const auto kind = import_cleanup_shape(target, folders);
    if (!kind) return CleanupOutcome::SkippedUnsafeTarget;
    // An import leaves only folders: a file or link of a leftover's name is someone else's.
    struct stat info {};
    // An lstat error other than ENOENT falls through to the removal, whose own error then decides
    // about retrying and is the one reported.
    if (::lstat(target.c_str(), &info) != 0) {
        if (errno == ENOENT) return CleanupOutcome::Succeeded;
    } else if (!S_ISDIR(info.st_mode)) {
        return CleanupOutcome::SkippedUnsafeTarget;
    }

    int failure = remove_tree(target);
    for (const auto delay : kRemoveRetryDelays) {
        // Tested before each wait, so success or a lasting error ends the loop without sleeping.
        // The result of the fifth attempt is judged after the loop.
        if (failure == 0 || failure == ENOENT || !is_transient_lock_error(IoError::from_errno(failure))) break;
        std::this_thread::sleep_for(delay);
        // Each attempt starts again from the top of the tree and deals with whatever the previous
        // one left.
        failure = remove_tree(target);
    }
    if (failure == 0 || failure == ENOENT) return CleanupOutcome::Succeeded;

    auto removal = StorageIoError::from_os_error("import", "cleanup", "staging or imported directory", target,
                                                 IoError::from_errno(failure), std::string(correlation_id));
    removal.cleanup_result = cleanup_outcome_name(CleanupOutcome::Failed);
    diagnostics::record_error_event("storage.cleanup", CoreError(std::move(removal)));
    (void)write_import_cleanup_record(recovery_directory, *kind, target.filename().string(), correlation_id);
    // The outcome is Failed whether or not the record could be written; that result is dropped
    // because the writer does its own logging.
    return CleanupOutcome::Failed;
}

// The portable identifier is passed through unchecked here. The prepare functions test it as a
// label before making folders from it.
ImportFolders import_folders_for(const fs::path& managed_root, const std::optional<PortableImportLabel>& portable) {
    if (portable) return {managed_root, portable->metadata_root, portable->device_id};
    return {managed_root, managed_root / ".vantarel", std::string(kLocalDeviceLabel)};
}

CleanupOutcome discard_unimported_world_folder(const fs::path& folder, const std::optional<fs::path>& managed_root,
                                               const std::optional<PortableImportLabel>& portable,
                                               std::string_view correlation_id) {
    if (!managed_root) return CleanupOutcome::SkippedUnsafeTarget;
    const auto parts = components(folder);
    // Narrower than import_cleanup_shape, which would also accept staging folders and publication
    // siblings. This function is meant for published folders alone.
    if (parts.empty() || !same_components(parent_of(folder), *managed_root) ||
        !parts.back().string().starts_with(kPublishedWorldPrefix))
        return CleanupOutcome::SkippedUnsafeTarget;
    const ImportFolders folders = import_folders_for(*managed_root, portable);
    const CleanupOutcome outcome =
        clean_up_import_target(folder, folders, folders.recovery_directory(), correlation_id);
    // A folder that stays is named by its record, rewritten by the clean-up, for the next start-up.
    if (outcome == CleanupOutcome::Succeeded) {
        // The same correlation identifier and kind give the path a failed clean-up would have
        // written. Often no such record exists, so the result of removing it is ignored.
        const fs::path record =
            import_cleanup_record_path(folders.recovery_directory(), correlation_id, records::CleanupTarget::Published);
        (void)platform::remove_file(record.c_str());
    }
    return outcome;
}

}  // namespace vantarel::managed_fs
