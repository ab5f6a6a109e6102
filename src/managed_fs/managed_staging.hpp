#pragma once
// Where copies, archives and extractions are built before they appear: a private folder inside the
// managed root's ".vantarel" folder, on the same file system as every destination. A result is flushed
// there with one syncfs and then renamed into place without replacing anything, so after a crash an item
// is either whole under its name or absent; the staging folder holds the rest and is removed.

#include <filesystem>
#include <functional>
#include <string>

#include "error/result.hpp"
#include "platform/file_handle.hpp"

namespace vantarel::managed_fs {

// The Io failure of the calling thread's errno.
Unexpected<CoreError> errno_failure();

// Opens the folder at `path` (no link at its last component) as a directory descriptor for at-calls.
Result<platform::FileHandle> open_folder(const std::filesystem::path& path);

// The n-th name to try for a result (n from 0), or the failure that ends the search.
using CandidateName = std::function<Result<std::string>(unsigned n)>;

// Removes the operation folders ("op-…") that a crash or a killed process left in
// `managed_root`/.vantarel/staging, with everything inside; nothing else there is touched. Only at
// start-up, before any operation can have begun. The first folder that cannot be removed ends the
// clean-up with its failure; a missing staging folder is nothing to do.
Result<void> remove_leftover_staging_folders(const std::filesystem::path& managed_root);

class StagingFolder {
public:
    // Makes a fresh folder below `managed_root`/.vantarel/staging.
    static Result<StagingFolder> create(const std::filesystem::path& managed_root);

    StagingFolder(StagingFolder&&) = default;
    StagingFolder& operator=(StagingFolder&&) = default;
    // Removes whatever is still inside (best effort: a failed clean-up was reported by discard()).
    ~StagingFolder();

    int fd() const { return folder_.get(); }
    const std::filesystem::path& path() const { return path_; }

    // Flushes the file system once, then renames the staged entry `staged` into `folder_fd` under the first
    // candidate name that is free (a name taken meanwhile moves on to the next one) and flushes both
    // folders. Gives the name used; the entry stays staged on any failure. ManagedDestinationExists when
    // the candidates run out.
    Result<std::string> publish(const std::string& staged, int folder_fd, const CandidateName& candidate);

    // `publish`, then the path gate's canonical path of the result, which stands in `folder_path` below
    // `managed_root`. A result the gate refuses goes back into staging (UndoRestoreFailed when it cannot)
    // and the gate's failure is the answer.
    Result<std::filesystem::path> publish_checked(const std::string& staged, int folder_fd,
                                                  const std::filesystem::path& managed_root,
                                                  const std::filesystem::path& folder_path,
                                                  const CandidateName& candidate);

    // Moves `name` in `folder_fd` into the staging folder (flushing both folders), where it can be removed
    // without anyone seeing a half-removed entry.
    Result<std::string> take_back(int folder_fd, const std::string& name);

    // Removes everything inside and the staging folder itself; UndoRestoreFailed when that fails.
    Result<void> discard();

    // Discards the folder once the operation ended with `result`. A placed result stands whatever the
    // clean-up does; a failed one whose staging cannot be removed is UndoRestoreFailed.
    template <class T>
    Result<T> end_with(Result<T> result) {
        const auto cleaned = discard();
        if (!result && !cleaned) return fail(ErrorKind::UndoRestoreFailed);
        return result;
    }

private:
    StagingFolder(platform::FileHandle parent, platform::FileHandle folder, std::string name,
                  std::filesystem::path path)
        : parent_(std::move(parent)), folder_(std::move(folder)), name_(std::move(name)), path_(std::move(path)) {}

    platform::FileHandle parent_;
    platform::FileHandle folder_;
    std::string name_;
    std::filesystem::path path_;
    unsigned taken_ = 0;
    bool discarded_ = false;
};

}  // namespace vantarel::managed_fs
