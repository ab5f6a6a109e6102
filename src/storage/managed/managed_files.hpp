#pragma once
// Folders the program manages below the workspace: making sure one exists as a real folder, never
// through a symbolic link, which could carry every later write somewhere else.

#include <filesystem>

#include "error/result.hpp"

namespace vantarel::storage {

// Creates the folder and its missing parents when the path cannot be read, and gives its canonical path.
// A symbolic link at the path (before or after canonicalising) is ManagedLinkBlocked; something that is
// not a folder, or any other file-system failure, is Io.
Result<std::filesystem::path> ensure_plain_directory(const std::filesystem::path& path);

}  // namespace vantarel::storage
