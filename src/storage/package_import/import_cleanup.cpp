/*
 * Prepares the per-device folders that imports use and removes folders that an import left behind.
 * A leftover is removed only when its name, its type and its parent folder all fit; otherwise it
 * is kept and reported as skipped. Removal works through open folder descriptors and is retried
 * after growing delays. If it still fails, the failure is logged and a recovery record is written
 * to the caller's folder.
 */
#include "storage/package_import/import_cleanup.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "diagnostics/service.hpp"
#include "platform/durable_files.hpp"
#include "platform/file_calls.hpp"
#include "util/hex.hpp"
#include "util/sha.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace fs = std::filesystem;
using records::CleanupTarget;

namespace {

// Waits between attempts: with the first try this makes up to five attempts and at most 550 ms of
// sleeping on the calling thread.
constexpr std::chrono::milliseconds kRemoveRetryDelays[] = {std::chrono::milliseconds(25), std::chrono::milliseconds(75),
                                                            std::chrono::milliseconds(150),
                                                            std::chrono::milliseconds(300)};

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The dash must follow the device id directly, so a name made for device "d12" does not match
// device "d1".
bool reserved_partial(std::string_view name, std::string_view prefix, std::string_view device_id) {
    if (!name.starts_with(prefix)) return false;
    name.remove_prefix(prefix.size());
    if (!name.starts_with(device_id)) return false;
    name.remove_prefix(device_id.size());
    // The length test keeps the dash and the suffix from sharing a character.
    return name.starts_with('-') && name.size() >= 1 + kPartialSuffix.size() && name.ends_with(kPartialSuffix);
}

bool published_world(std::string_view name, std::string_view device_id) {
    if (!name.starts_with(kPublishedWorldPrefix)) return false;
    const std::string marker = " - " + std::string(device_id) + " - ";
    // The last marker counts, because the world's name in front of it may contain the same text.
    // What follows must be exactly 8 or 12 hex digits: "1a2b3c4d" fits, "1a2b3c4" does not.
    const auto at = name.rfind(marker);
    if (at == std::string_view::npos) return false;
    const std::string_view tail = name.substr(at + marker.size());
    if (tail.size() != 8 && tail.size() != 12) return false;
    for (char c : tail)
        if (!is_hex_digit(c)) return false;
    return true;
}

// Makes one folder level: created when missing, refused when it is a link or not a folder.
Result<void> ensure_real_folder(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) return Unexpected(CoreError::io(IoError::last_os_error()));
        // Another process may create the folder between the two calls, so EEXIST is no failure.
        // The second lstat then judges whatever stands there now.
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return Unexpected(CoreError::io(IoError::last_os_error()));
        if (::lstat(path.c_str(), &info) != 0) return Unexpected(CoreError::io(IoError::last_os_error()));
    }
    // lstat describes the link itself, so a link to a real folder is refused here too, with an
    // error of its own.
    if (S_ISLNK(info.st_mode)) return Unexpected(CoreError(ErrorKind::ManagedLinkBlocked));
    if (!S_ISDIR(info.st_mode)) return Unexpected(CoreError::io(IoError::from_errno(ENOTDIR)));
    return {};
}

Result<fs::path> prepare_device_folder(const fs::path& metadata_root, std::string_view area, std::string_view device_id) {
    // The id becomes a path component, and the canonical UUID form rules out separators and "..".
    if (!util::Uuid::parse_canonical(device_id)) return Unexpected(CoreError(ErrorKind::CorruptPath));
    VANTAREL_TRY(ensure_real_folder(metadata_root));
    fs::path folder = metadata_root;
    // Each level is checked before the next is added, since lstat refuses to follow only the last
    // component; a link higher up would otherwise go unnoticed.
    for (const std::string_view level : {area, std::string_view("imports"), device_id}) {
        folder /= std::string(level);
        VANTAREL_TRY(ensure_real_folder(folder));
    }
    return folder;
}

// Removes everything below the open folder `dir` (which it closes), never leaving it through a link:
// entries are opened relative to their folder with O_NOFOLLOW.
int remove_contents(int dir) {
    // On success the listing owns `dir`, and closedir closes it; only when fdopendir fails must it
    // be closed by hand. The descriptor stays usable for the relative calls in the loop.
    DIR* listing = ::fdopendir(dir);
    if (!listing) {
        const int failure = errno;
        ::close(dir);
        return failure;
    }
    int failure = 0;
    while (dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        // A link is reported as a link even when it points to a folder, so it takes the branch
        // that unlinks the entry and its destination stays untouched.
        if (::fstatat(dir, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            failure = errno;
            break;
        }
        if (S_ISDIR(info.st_mode)) {
            // O_NOFOLLOW makes this open fail if the folder was swapped for a link after the check
            // above.
            const int child =
                platform::open_entry_at(dir, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                failure = errno;
                break;
            }
            // The recursive call closes `child` on every path. A folder must be empty before it
            // can be removed, so its contents go first; each level keeps one descriptor open
            // meanwhile.
            if ((failure = remove_contents(child)) != 0) break;
            if (platform::remove_entry_at(dir, entry->d_name, AT_REMOVEDIR) != 0) {
                failure = errno;
                break;
            }
        } else if (platform::remove_entry_at(dir, entry->d_name, 0) != 0) {
            failure = errno;
            break;
        }
    }
    ::closedir(listing);
    return failure;
}

// 0, or the errno of the first failure. A target that is already gone counts as removed.
int remove_tree(const fs::path& target) {
    const int dir = platform::open_entry(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A target that is itself a link, or not a folder, cannot be opened with these flags and is
    // returned as a failure.
    if (dir < 0) return errno == ENOENT ? 0 : errno;
    if (const int failure = remove_contents(dir); failure != 0) return failure;
    if (platform::remove_folder(target.c_str()) != 0 && errno != ENOENT) return errno;
    return 0;
}

// Links and relative parts are resolved before comparing, so two spellings of one folder match. An
// error on either side counts as different, which makes the caller keep the target.
bool same_folder(const fs::path& a, const fs::path& b) {
    std::error_code error_a, error_b;
    const fs::path ca = fs::weakly_canonical(a, error_a), cb = fs::weakly_canonical(b, error_b);
    return !error_a && !error_b && ca == cb;
}

// Which kind of leftover the target is, when it is one this clean-up may remove.
std::optional<CleanupTarget> removable_kind(const fs::path& target, const fs::path& managed_root,
                                            const fs::path& metadata_root, std::string_view device_id) {
    const std::string name = target.filename().string();
    // The name must be a single plain path component before it is compared with any pattern.
    if (!records::plain_component(name)) return std::nullopt;
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    const fs::path parent = target.parent_path();
    if (same_folder(parent, managed_root)) {
        // A published world is recognised by its name but not returned, so a finished import is
        // never removed as a leftover.
        const auto kind = classify_managed_root_leftover(name, device_id);
        if (kind == CleanupTarget::Staging || kind == CleanupTarget::Publication) return kind;
        return std::nullopt;
    }
    // Inside the device's own staging folder the partial suffix is enough, as the parent already
    // ties the target to this device.
    if (same_folder(parent, metadata_root / "temporary" / "imports" / std::string(device_id)) &&
        name.ends_with(kPartialSuffix))
        return CleanupTarget::Staging;
    return std::nullopt;
}

std::string_view target_kind_text(CleanupTarget kind) {
    switch (kind) {
        case CleanupTarget::Staging: return "staging";
        case CleanupTarget::Publication: return "publication";
        case CleanupTarget::Published: return "published";
    }
    return "staging";
}

// Replaced whole, never half-written. One record per target, so retrying the same target
// at every start-up replaces its record instead of adding another.
Result<void> write_recovery_record(const fs::path& recovery_directory, CleanupTarget kind, const std::string& name,
                                   std::string_view correlation_id) {
    records::ImportCleanupRecovery record;
    record.correlation_id = std::string(correlation_id);
    record.target_kind = std::string(target_kind_text(kind));
    record.target_name = name;
    const std::string text = records::write_import_cleanup_recovery(record);
    // The digest covers kind and name, such as "staging/" followed by the folder name, and leaves
    // out the correlation id. A new attempt with another id therefore gets the same file name. The
    // first 32 hex digits carry 128 bits.
    const std::string digest = util::hex_lower(util::ByteView(util::sha256(util::as_bytes(record.target_kind + "/" + name))));
    const fs::path file = recovery_directory / ("cleanup-" + digest.substr(0, 32) + ".json");
    return platform::as_core_result(platform::replace_file_durably(file, text, 0666));
}

}  // namespace

std::optional<CleanupTarget> classify_managed_root_leftover(std::string_view name, std::string_view device_id) {
    // Every string starts with an empty one, so without this test an empty id would pass the
    // device check in reserved_partial.
    if (device_id.empty()) return std::nullopt;
    if (reserved_partial(name, kImportStagingPrefix, device_id)) return CleanupTarget::Staging;
    if (reserved_partial(name, kPublicationPrefix, device_id)) return CleanupTarget::Publication;
    if (published_world(name, device_id)) return CleanupTarget::Published;
    return std::nullopt;
}

Result<fs::path> prepare_import_staging_parent(const fs::path&, const fs::path& metadata_root,
                                               std::string_view device_id, std::string_view) {
    // The managed root and the last argument are not used: staging lies below the metadata root,
    // in temporary/imports and the device id.
    return prepare_device_folder(metadata_root, "temporary", device_id);
}

Result<fs::path> prepare_import_recovery_directory(const fs::path&, const fs::path& metadata_root,
                                                   std::string_view device_id, std::string_view) {
    return prepare_device_folder(metadata_root, "recovery", device_id);
}

std::string_view cleanup_outcome_name(CleanupOutcome outcome) {
    switch (outcome) {
        case CleanupOutcome::Succeeded: return "succeeded";
        case CleanupOutcome::Failed: return "failed";
        case CleanupOutcome::SkippedUnsafeTarget: return "skipped_unsafe_target";
    }
    return "failed";
}

CleanupOutcome clean_up_import_leftover(const fs::path& target, const fs::path& managed_root,
                                        const fs::path& metadata_root, std::string_view device_id,
                                        const fs::path& recovery_directory, std::string_view correlation_id) {
    const auto kind = removable_kind(target, managed_root, metadata_root, device_id);
    if (!kind) {
        diagnostics::record_info_event("storage.cleanup", "An import leftover was kept because the clean-up may not remove it.",
                                       "outcome=" + std::string(cleanup_outcome_name(CleanupOutcome::SkippedUnsafeTarget)) +
                                           " correlation_id=" + std::string(correlation_id));
        return CleanupOutcome::SkippedUnsafeTarget;
    }
    int failure = remove_tree(target);
    // Each retry walks the tree again from the top. Entries removed by an earlier attempt stay
    // removed, so it continues with what is left, and a target that has vanished meanwhile counts
    // as success.
    for (const auto delay : kRemoveRetryDelays) {
        if (failure == 0) break;
        std::this_thread::sleep_for(delay);
        failure = remove_tree(target);
    }
    if (failure == 0) return CleanupOutcome::Succeeded;

    auto removal = StorageIoError::from_os_error("import", "cleanup", "staging or imported directory", target,
                                                 IoError::from_errno(failure), std::string(correlation_id));
    removal.cleanup_result = cleanup_outcome_name(CleanupOutcome::Failed);
    diagnostics::record_error_event("storage.cleanup", CoreError(std::move(removal)));
    // A record that cannot be written is only logged; the outcome stays Failed, because the
    // leftover is still on disk either way.
    if (auto written = write_recovery_record(recovery_directory, *kind, target.filename().string(), correlation_id);
        !written)
        diagnostics::record_error_event("storage.import_cleanup.recovery_record", written.error());
    return CleanupOutcome::Failed;
}

}  // namespace vantarel::storage
