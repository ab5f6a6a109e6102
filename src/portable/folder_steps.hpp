#pragma once
// The file-system steps the portable workspace's readers and writers share.

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "error/result.hpp"

namespace vantarel::portable {

// Whether the path's metadata can be read (it exists and its folders can be searched).
inline bool metadata_readable(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Nothing is made inside a workspace folder that is no longer there: one that was deleted, or whose drive
// went away, is never made again as an empty folder (on the disk under an unmounted drive, say).
inline Result<void> require_workspace_folder(const std::filesystem::path& root) {
    struct stat st {};
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return Unexpected(CoreError(ErrorKind::WorkspaceUnavailable));
    return {};
}

// Creates the folder and any missing parents; the system's error as an I/O failure.
inline Result<void> make_folders(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return Unexpected(CoreError::io(IoError::from_error_code(error)));
    return {};
}

}  // namespace vantarel::portable
