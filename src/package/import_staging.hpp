#pragma once
// The file side of a world-package import: the package's "content/" entries are extracted into a
// private staging folder in the reserved metadata folder and published by one move as a new folder at
// the top of the managed root, so that the folder shows up complete or not at all. A move that stays
// locked publishes through a verified copy in a hidden sibling. Whatever cannot be removed after a
// failure is left to the import clean-up and its recovery records. Blocking file work on the calling
// thread; the caller holds the write gate and the workspace lock.

#include <filesystem>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "managed_fs/import_cleanup.hpp"
#include "package/loaded_package.hpp"

namespace vantarel::package {

inline constexpr std::uint64_t kMaxPublicationEntries = 20'000;

// The imported world folder, holding the package's content tree, past the managed-path gate. Reads
// the very archive the reader validated (`package.archive_file`). A "published" recovery record names
// the folder from just before the move; the caller removes it with finish_import_publication once the
// world's transaction has committed, so a crash in between leaves the folder to the next start-up.
Result<std::filesystem::path> import_world_package_files(const std::filesystem::path& package_path,
                                                         const LoadedWorldPackage& package,
                                                         const managed_fs::ImportFolders& folders,
                                                         std::string_view correlation_id);

// Removes the "published" record once the imported world exists in the database.
void finish_import_publication(const managed_fs::ImportFolders& folders, std::string_view correlation_id);

// The folder-name form of a world name: control characters and " * / : < > ? \ | become "-", at most 60
// characters, trimmed, trailing "." and " " removed; "World" when nothing is left.
std::string sanitize_import_folder_name(std::string_view world_name);

}  // namespace vantarel::package
