#pragma once
// Folders the program manages below the workspace: making sure one exists as a real folder, never
// through a symbolic link, which could carry every later write somewhere else.

#include <filesystem>

#include "error/result.hpp"

namespace vantarel::managed_fs {

// Creates the folder and its missing parents when it is not there, and gives its canonical path, read
// from the open folder itself. A symbolic link at the path is ManagedLinkBlocked (links in the folders
// above it are followed); something that is not a folder, or any other file-system failure, is Io.
Result<std::filesystem::path> ensure_plain_directory(const std::filesystem::path& path);

}  // namespace vantarel::managed_fs
