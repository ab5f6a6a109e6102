/*
 * Cleans up the folders that interrupted imports left behind. It first prepares the staging and
 * recovery folders and reads the paths of registered sources, and gives up if any of these fails,
 * before anything is removed. Then it goes through the staging folder, the managed root and the
 * recovery records, in that order, and hands each leftover to the `cleanup` callback. The scans of
 * the root and of the records pass over folders that hold a registered source. A record file goes
 * once its target is gone, so an unfinished cleanup can be tried again.
 */
#include "use_cases/import_recovery.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/service.hpp"
#include "managed_fs/import_cleanup.hpp"
#include "records/defaults/import_cleanup_recovery.hpp"
#include "storage/registration/source_registration.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::use_cases {

using managed_fs::any_path_at_or_under;
using managed_fs::clean_up_import_target;
using managed_fs::ImportFolders;
using managed_fs::is_interrupted_import_leftover;
using managed_fs::kPartialSuffix;
using managed_fs::prepare_import_recovery_directory;
using managed_fs::prepare_import_staging_parent;

namespace fs = std::filesystem;
using records::CleanupTarget;
using storage::DatabasePool;
using storage::read_protected_source_paths;

namespace {

// Recovery records are a few hundred bytes; anything far larger is not one and is not read.
constexpr std::size_t kMaxRecoveryRecordBytes = 64 * 1024;

constexpr std::string_view kUnsafeEntryMessage =
    "A reserved import recovery entry was retained because it was not a regular directory.";

// The first `limit` names a folder lists, in the order the file system gives them; none when the folder
// cannot be listed (the error number says why).
struct FolderListing {
    std::vector<std::string> names;
    int error = 0;
};

// An error can come together with names: if reading fails after three entries, those three are
// returned and `error` is set. Entries beyond `limit` are left out without an error, and "." and
// ".." do not count towards it.
FolderListing list_folder(const fs::path& folder, std::size_t limit) {
    FolderListing listing;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        // EIO stands in for an errno of 0, so that a failed listing does not look like an empty
        // folder.
        listing.error = errno ? errno : EIO;
        // Needed only when fdopendir failed; once it succeeds the stream owns the descriptor and
        // closedir closes it.
        if (fd >= 0) ::close(fd);
        return listing;
    }
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // has to start at 0.
    errno = 0;
    while (listing.names.size() < limit) {
        dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0) listing.error = errno;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") listing.names.emplace_back(name);
    }
    ::closedir(dir);
    return listing;
}

// Describes the entry itself and not what a link points to. Any lstat failure gives none.
std::optional<struct stat> entry_status(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return info;
}

bool is_real_folder(const fs::path& path) {
    const auto info = entry_status(path);
    return info && S_ISDIR(info->st_mode);
}

// Gives the whole file or nothing. The size and type come from the open descriptor, so they belong
// to the very file that is read, and O_NOFOLLOW refuses a link as the last part of the path. A
// file of 65,536 bytes is still read, one of 65,537 is not.
std::optional<std::string> read_small_file(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::string> text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::size_t>(info.st_size) <= kMaxRecoveryRecordBytes) {
        std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        // A file that became shorter after fstat, or a read error, leaves `got` below the size and
        // so gives nothing.
        if (got == bytes.size()) text = std::move(bytes);
    }
    ::close(fd);
    return text;
}

void scan_staging_parent(const fs::path& staging_parent, std::string_view correlation_id,
                         const ImportLeftoverCleanup& cleanup) {
    for (const auto& name : list_folder(staging_parent, kImportRecoveryScanLimit).names) {
        // The lossy text serves the comparison only; the path is built from the raw name, so a
        // name with ill-formed UTF-8 still leads to its own entry.
        if (!util::utf8_lossy(name).ends_with(kPartialSuffix)) continue;
        const fs::path entry = staging_parent / name;
        if (is_real_folder(entry)) cleanup(entry, correlation_id);
    }
}

// False when the managed root could not be listed, which ends the recovery.
bool scan_root_leftovers(const fs::path& managed_root, std::string_view device_id,
                         const std::vector<fs::path>& protected_paths, std::string_view correlation_id,
                         const ImportLeftoverCleanup& cleanup) {
    const FolderListing listing = list_folder(managed_root, kImportRecoveryScanLimit);
    // A listing that broke off part way is still used for the names it gave; an empty root without
    // an error is no failure.
    if (listing.error != 0 && listing.names.empty()) {
        diagnostics::record_error_event(
            "storage.import_recovery.enumerate",
            CoreError(StorageIoError::from_os_error("import", "recover_orphaned_staging", "managed root", managed_root,
                                                    IoError::from_errno(listing.error), std::string(correlation_id))));
        return false;
    }
    for (const auto& name : listing.names) {
        if (!is_interrupted_import_leftover(util::utf8_lossy(name), device_id)) continue;
        const fs::path entry = managed_root / name;
        const auto info = entry_status(entry);
        // The entry went away after the listing, so nothing is left to clean.
        if (!info) continue;
        // Links end up here too, since the status is that of the link: they are reported and kept.
        if (!S_ISDIR(info->st_mode)) {
            diagnostics::record_error_message("storage.import_recovery.unsafe_entry", kUnsafeEntryMessage,
                                              "correlation_id=" + std::string(correlation_id));
            continue;
        }
        if (any_path_at_or_under(entry, false, protected_paths)) continue;
        cleanup(entry, correlation_id);
    }
    return true;
}

void scan_recovery_records(const fs::path& recovery_directory, const fs::path& managed_root,
                           const fs::path& staging_parent, const std::vector<fs::path>& protected_paths,
                           const ImportLeftoverCleanup& cleanup) {
    for (const auto& name : list_folder(recovery_directory, kImportRecoveryScanLimit).names) {
        const fs::path file = recovery_directory / name;
        // A record whose writer ended before renaming it: nothing in it was ever acted on.
        if (name.starts_with('.') && name.ends_with(kPartialSuffix)) {
            const auto info = entry_status(file);
            if (info && S_ISREG(info->st_mode)) (void)::unlink(file.c_str());
            continue;
        }
        if (file.extension() != ".json") continue;
        const auto text = read_small_file(file);
        if (!text) continue;
        // A record that cannot be read stays on disk and is passed over.
        auto record = records::read_import_cleanup_recovery(*text);
        if (!record) continue;
        // The record comes from the shared workspace folder: only one plain name is ever joined.
        const auto kind = records::actionable_cleanup_target(*record);
        if (!kind) continue;
        const fs::path target = (*kind == CleanupTarget::Staging ? staging_parent : managed_root) / record->target_name;
        // A folder a registered source lies in holds a world that was imported: the record is stale.
        if (any_path_at_or_under(target, false, protected_paths)) {
            (void)::unlink(file.c_str());
            continue;
        }
        // Runs under the correlation identifier stored in the record, not the one of this recovery
        // run, so the cleanup carries the identifier of the recorded import.
        if (entry_status(target)) cleanup(target, record->correlation_id);
        // Looked at afresh after the cleanup: while the target is still there the record stays for
        // a later recovery. A target that was already missing loses its record without a cleanup
        // call.
        if (!entry_status(target)) (void)::unlink(file.c_str());
    }
}

}  // namespace

void recover_orphaned_staging(const fs::path& managed_root, const fs::path& metadata_root, std::string_view device_id,
                              DatabasePool& pool, const ImportLeftoverCleanup& cleanup) {
    // One identifier for the whole run, shared by the preparation steps and the scans of the
    // staging folder and the root.
    const std::string correlation_id = util::Uuid::new_v7().to_string();

    auto staging_parent = prepare_import_staging_parent(managed_root, metadata_root, device_id, correlation_id);
    if (!staging_parent) {
        diagnostics::record_error_event("storage.import_recovery.staging", staging_parent.error());
        return;
    }
    auto recovery_directory = prepare_import_recovery_directory(managed_root, metadata_root, device_id, correlation_id);
    if (!recovery_directory) {
        diagnostics::record_error_event("storage.import_recovery.records", recovery_directory.error());
        return;
    }
    // Read before the scans, because without these paths a leftover could not be told from a
    // folder that holds a registered source.
    auto protected_paths = pool.run(read_protected_source_paths);
    if (!protected_paths) {
        diagnostics::record_error_event("storage.import_recovery.database",
                                        CoreError::database(std::move(protected_paths).error()));
        return;
    }

    scan_staging_parent(*staging_parent, correlation_id, cleanup);
    if (!scan_root_leftovers(managed_root, device_id, *protected_paths, correlation_id, cleanup)) return;
    scan_recovery_records(*recovery_directory, managed_root, *staging_parent, *protected_paths, cleanup);
}

void recover_orphaned_staging(const fs::path& managed_root, const fs::path& metadata_root, std::string_view device_id,
                              DatabasePool& pool) {
    // The callback captures this by reference, which holds because it is used only during the call
    // below. Its result is dropped: the scan of the records checks the target itself to see
    // whether the cleanup worked.
    const ImportFolders folders{managed_root, metadata_root, std::string(device_id)};
    recover_orphaned_staging(
        managed_root, metadata_root, device_id, pool, [&](const fs::path& target, std::string_view correlation_id) {
            (void)clean_up_import_target(target, folders, folders.recovery_directory(), correlation_id);
        });
}

}  // namespace vantarel::use_cases
