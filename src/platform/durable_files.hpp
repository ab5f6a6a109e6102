#pragma once
// Durable whole-file writes and renames. A file written here is never seen half-written under its
// final name: the bytes go to a temporary sibling in the same folder, which is flushed to the disk and
// renamed into place, and then the folder itself is flushed so that the new name survives a crash. The
// temporary sibling is removed after every failure. Failures carry the operating system's error.
// Every step is guarded by the fault seam (file_faults.hpp); the steps of a whole-file write are
// matched by the target's name, a rename by its destination's.
//
// The steps work on an open folder handle (StagedFile) so that work below a root that must not follow
// links names only entries of a folder it opened itself; the path forms open the folder and use them.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "error/io_error.hpp"
#include "error/result.hpp"
#include "platform/file_handle.hpp"
#include "util/expected.hpp"

namespace vantarel::platform {

// A temporary sibling's name; asked again for each attempt after the name was taken.
using SiblingNamer = std::function<std::string()>;

// A file written whole and flushed under a temporary name in a folder, waiting to be put in place.
// Removed from the folder when it goes without having been put in place. The folder handle is the
// caller's and must outlive it.
class StagedFile {
public:
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();

    // Renames the file to the target name, replacing a file there unless `replace` is false (then
    // AlreadyExists and the folder stays as it was), and flushes the folder.
    Expected<void, IoError> put_in_place(bool replace);

private:
    friend Expected<StagedFile, IoError> stage_file_at(int, std::string_view, std::string_view, mode_t,
                                                       std::optional<mode_t>, const SiblingNamer&, unsigned);
    StagedFile(int folder, std::string target, std::string temporary, FileHandle file)
        : folder_(folder), target_(std::move(target)), temporary_(std::move(temporary)), file_(std::move(file)) {}

    int folder_;
    std::string target_;
    std::string temporary_;
    FileHandle file_;  // open until put in place
    bool placed_ = false;
};

// Creates a temporary sibling of `target` in the open folder `folder` exclusively under a name from
// `namer` (a taken name is tried again with a fresh one, `attempts` times in all, then AlreadyExists),
// created with `mode` before the process umask or, when `exact_mode` is given, given exactly that mode;
// then writes all of `bytes` and flushes them. Nothing is left in the folder when it fails.
Expected<StagedFile, IoError> stage_file_at(int folder, std::string_view target, std::string_view bytes, mode_t mode,
                                            std::optional<mode_t> exact_mode, const SiblingNamer& namer,
                                            unsigned attempts);

// Writes `path` whole with `bytes`, replacing a file that is there. `mode` is the new file's mode before
// the process umask. Until the rename the old file stays exactly as it was.
Expected<void, IoError> replace_file_durably(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

// As replace_file_durably, but never replaces: when anything is at `path` (or appears there while the
// bytes are written) the write fails with AlreadyExists and both that entry and the folder stay as
// they were.
Expected<void, IoError> create_file_durably(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

// Creates the new file `path` (failing with AlreadyExists when anything is there), writes `bytes` and
// flushes it to the disk. Nothing is renamed: the caller moves the finished file into place. A partly
// written file is removed.
Expected<void, IoError> write_new_file_flushed(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

// A new file whose bytes are written and handed to the disk (sync_file_range), not yet known to be there:
// finish() waits for them, flushes the file and closes it (on any thread, while no other touches it).
// Removed when it goes without having been finished, or when finishing fails. A writer of several files
// creates and writes them one after the other and lets their flushes run side by side.
class StartedFile {
public:
    StartedFile(StartedFile&& other) noexcept;
    StartedFile& operator=(StartedFile&&) = delete;
    StartedFile(const StartedFile&) = delete;
    StartedFile& operator=(const StartedFile&) = delete;
    ~StartedFile();

    Expected<void, IoError> finish();
    bool finished() const { return finished_; }

private:
    friend Expected<StartedFile, IoError> start_new_file(const std::filesystem::path&, std::string_view, mode_t);
    StartedFile(std::filesystem::path path, FileHandle file) : path_(std::move(path)), file_(std::move(file)) {}

    std::filesystem::path path_;
    FileHandle file_;
    bool finished_ = false;
};

// write_new_file_flushed in two steps: creates `path` (AlreadyExists when anything is there) and writes
// `bytes`, its flush begun; StartedFile::finish completes it.
Expected<StartedFile, IoError> start_new_file(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

// Renames `from` to `to` unless something is at `to`: then AlreadyExists (EEXIST) and both stay.
// The folders are not flushed; a caller moving several entries flushes once at the end.
Expected<void, IoError> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames `from` to `to`, replacing a file at `to`.
Expected<void, IoError> rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes a folder's entries (names created, renamed or removed in it) to the disk.
Expected<void, IoError> flush_folder(const std::filesystem::path& folder);

// Copies the regular file `from` (not reached through a link) to the new file `to`, created with `mode`
// and flushed. A partial copy is removed; `to` must not exist. With `exact_size`, at most one byte more
// is read and a file of another size (one that grew or shrank meanwhile) fails with EIO.
Expected<void, IoError> copy_file_flushed(const std::filesystem::path& from, const std::filesystem::path& to,
                                          mode_t mode, std::optional<std::uint64_t> exact_size = std::nullopt);

// A step above as the core's Io failure, for callers that answer Result.
inline Result<void> as_core_result(Expected<void, IoError> done) {
    if (done) return {};
    return Unexpected(CoreError::io(std::move(done).error()));
}

}  // namespace vantarel::platform
