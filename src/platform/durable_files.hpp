#pragma once
// Durable whole-file writes and renames. A file written here is never seen half-written under its
// final name: the bytes go to a temporary sibling in the same folder, which is flushed to the disk and
// renamed into place, and then the folder itself is flushed so that the new name survives a crash. The
// temporary sibling is removed after every failure. Failures carry the operating system's error.
// Every step is guarded by the fault seam (file_faults.hpp); the steps of a whole-file write are
// matched by the target's name, a rename by its destination's.

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "error/io_error.hpp"
#include "error/result.hpp"
#include "util/expected.hpp"

namespace vantarel::platform {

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

// Renames `from` to `to` unless something is at `to`: then AlreadyExists (EEXIST) and both stay.
// The folders are not flushed; a caller moving several entries flushes once at the end.
Expected<void, IoError> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames `from` to `to`, replacing a file at `to`.
Expected<void, IoError> rename_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes a folder's entries (names created, renamed or removed in it) to the disk.
Expected<void, IoError> flush_folder(const std::filesystem::path& folder);

// Copies the regular file `from` (not reached through a link) to the new file `to`, created with `mode`
// and flushed. A partial copy is removed; `to` must not exist.
Expected<void, IoError> copy_file_flushed(const std::filesystem::path& from, const std::filesystem::path& to,
                                          mode_t mode);

// A step above as the core's Io failure, for callers that answer Result.
inline Result<void> as_core_result(Expected<void, IoError> done) {
    if (done) return {};
    return Unexpected(CoreError::io(std::move(done).error()));
}

}  // namespace vantarel::platform
