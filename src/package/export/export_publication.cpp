/*
 * Writes a package to disk and gives it the destination's name only once it is complete and has
 * passed validation. export_world_package draws one operation id for the run, which names the
 * temporary file and marks its errors. write_and_publish checks the destination, writes, flushes,
 * closes and reads back the temporary, then either renames it to a free name or hands over to
 * replace_destination. Failures after the temporary exists meet at a single point that removes it
 * through cleanup_export_file.
 */
#include "package/export/export_publication.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <thread>

#include "diagnostics/service.hpp"
#include "error/storage_error.hpp"
#include "managed_fs/import_cleanup.hpp"
#include "package/package_reader.hpp"
#include "platform/file_calls.hpp"
#include "platform/file_handle.hpp"
#include "platform/temporary_notes.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::package {
namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

// The waits before the second and third attempts, so a busy destination costs at most 100 ms of
// sleep. The length of this array also sets the number of attempts: one more than its entries.
constexpr std::array kReplaceRetryDelays{milliseconds(25), milliseconds(75)};

// Carries the operation id so that the errors built during one run can be matched to each other.
struct Export {
    std::string operation_id;

    CoreError io(std::string_view phase, std::string_view role, const fs::path& path, IoError error) const {
        return CoreError(StorageIoError::from_os_error("export", phase, role, path, std::move(error), operation_id));
    }
    CoreError io(std::string_view phase, std::string_view role, const fs::path& path, int error) const {
        return io(phase, role, path, IoError::from_errno(error));
    }
};

// The leading dot hides the file in ordinary listings. The fresh UUID gives each call its own
// name, so a backup left by an attempt whose cleanup failed does not block the next attempt.
std::string sibling_name(const std::string& name, std::string_view ending) {
    return "." + name + "." + util::Uuid::new_v7().to_string() + std::string(ending);
}

// Replaces `name` with `temporary` in `folder`: the old file stays reachable under a backup name until
// the new one has taken its place. A busy destination is tried again twice. The error number of the
// last attempt, or 0.
int replace_destination(const Export& run, int folder, const std::string& temporary, const std::string& name,
                        const fs::path& parent) {
    int failure = 0;
    for (std::size_t attempt = 0; attempt <= kReplaceRetryDelays.size(); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(kReplaceRetryDelays[attempt - 1]);
        const std::string backup = sibling_name(name, ".recovery");
        // A hard link gives the old file a second name without moving it, so the destination name
        // stays in place until the rename swaps it. errno is read directly below and must not be
        // disturbed in between.
        bool backed_up = platform::link_entry_at(folder, name.c_str(), folder, backup.c_str()) == 0;
        // A file system without hard links gets the atomic rename alone, which also never loses the old file.
        if (!backed_up && errno != EPERM && errno != EOPNOTSUPP) {
            // The link failed for another reason than missing support, so the rename is not tried
            // in this attempt and there is no backup to remove.
            failure = errno;
        } else if (platform::rename_entry_at(folder, temporary.c_str(), folder, name.c_str(), 0) != 0) {
            // Saved before the cleanup, whose own system call may overwrite errno.
            failure = errno;
            // The rename changed nothing, so the destination still holds the old file.
            if (backed_up) cleanup_export_file(parent / backup, run.operation_id);
        } else {
            // The new file is in place by now. A backup that cannot be removed is only logged, and
            // the export still counts as successful.
            if (backed_up) cleanup_export_file(parent / backup, run.operation_id);
            return 0;
        }
        // Only errors that may pass by waiting are worth another attempt; others return at once.
        if (!managed_fs::is_transient_lock_error(IoError::from_errno(failure))) break;
    }
    return failure;
}

Result<bool> write_and_publish(const Export& run, const fs::path& destination, const PackageContents& contents) {
    // A bare file name such as room.zip has an empty parent and is refused rather than taken as
    // relative to the working directory.
    const fs::path parent = destination.parent_path();
    if (parent.empty())
        return Unexpected(run.io("validate_destination", "destination", destination,
                                 IoError::custom(IoKind::InvalidInput, "destination has no parent")));
    struct stat parent_st {};
    if (::stat(parent.c_str(), &parent_st) != 0 || !S_ISDIR(parent_st.st_mode))
        return Unexpected(run.io("validate_destination", "destination directory", parent,
                                 IoError::custom(IoKind::NotFound, "destination directory is unavailable")));
    const std::string name = destination.filename().string();
    // A path that ends in a slash has an empty file name and is refused here.
    if (name.empty() || name == "." || name == ".." || !util::is_valid_utf8(name))
        return Unexpected(run.io("validate_destination", "destination file", destination,
                                 IoError::custom(IoKind::InvalidInput, "invalid destination name")));

    // The temporary is created and renamed relative to this descriptor, so those steps stay in one
    // directory even if its path is changed meanwhile.
    platform::FileHandle folder(platform::open_entry(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid())
        return Unexpected(run.io("validate_destination", "destination directory", parent,
                                 IoError::custom(IoKind::NotFound, "destination directory is unavailable")));
    // It lies beside the destination because a rename cannot cross file systems.
    const std::string temporary = "." + name + "." + run.operation_id + ".partial";
    const fs::path temporary_path = parent / temporary;
    // A run killed while the package is written leaves the temporary to the next start.
    const platform::TemporaryNote note(parent);
    // O_EXCL with O_CREAT refuses a name that already exists, including a symbolic link. The mode
    // is narrowed by the process umask.
    platform::FileHandle file(platform::open_entry_at(folder.get(), temporary.c_str(),
                                                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    // Returns without cleanup, since this run has created no file yet.
    if (!file.valid()) return Unexpected(run.io("create_temporary_export", "temporary file", temporary_path, errno));

    // Inside the lambda an early return, also one from VANTAREL_TRY, leaves only the lambda. That
    // is what brings each failure to the cleanup below.
    auto published = [&]() -> Result<bool> {
        VANTAREL_TRY(write_package_archive(file.get(), temporary_path, run.operation_id, contents));
        if (platform::flush_file(file.get(), temporary.c_str()) != 0)
            return Unexpected(run.io("sync_temporary_export", "temporary file", temporary_path, errno));
        // Closed before the package is opened again by path for validation.
        file.reset();
        // Never publish a package that an import would refuse.
        VANTAREL_TRY(load_and_validate_world_package(temporary_path));

        struct stat existing {};
        // A free name is taken without replacing anything, so a file created between this check
        // and the rename is not overwritten unnoticed: the rename fails with EEXIST and control
        // falls through to the replacement.
        if (::stat(destination.c_str(), &existing) != 0) {
            if (platform::rename_entry_at(folder.get(), temporary.c_str(), folder.get(), name.c_str(),
                                          RENAME_NOREPLACE) == 0)
                return contents.standalone();
            // A file that appeared meanwhile is replaced like any existing destination.
            if (errno != EEXIST)
                return Unexpected(run.io("publish_temporary_export", "destination file", destination, errno));
        }
        if (const int failure = replace_destination(run, folder.get(), temporary, name, parent); failure != 0)
            return Unexpected(run.io("replace_destination", "destination file", destination, failure));
        return contents.standalone();
    }();
    if (!published) {
        // Does nothing when the file was closed before validation; after an earlier failure it
        // closes the file before removal.
        file.reset();
        cleanup_export_file(temporary_path, run.operation_id);
    }
    return published;
}

}  // namespace

void cleanup_export_file(const fs::path& path, std::string_view operation_id) {
    // A file that is already gone counts as removed. Other failures go to diagnostics and not to
    // the caller, whose own result or error stays the one reported.
    if (platform::remove_file(path.c_str()) == 0 || errno == ENOENT) return;
    auto failure = StorageIoError::from_os_error("export", "cleanup", "temporary file", path,
                                                 IoError::from_errno(errno), std::string(operation_id));
    failure.cleanup_result = "failed";
    diagnostics::record_error_event("storage.cleanup", CoreError(std::move(failure)));
}

Result<bool> export_world_package(const fs::path& destination, const PackageContents& contents) {
    const Export run{util::Uuid::new_v7().to_string()};
    return write_and_publish(run, destination, contents);
}

}  // namespace vantarel::package
