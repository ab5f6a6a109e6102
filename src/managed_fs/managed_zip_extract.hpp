#pragma once
// Extracting a ZIP archive into a new folder at the top of the managed root, named after the archive.
// The whole archive is inspected before anything is created; the folder is filled in staging and
// appears whole under its name. Blocking: run on the blocking pool.

#include <filesystem>

#include "error/result.hpp"
#include "managed_fs/managed_trees.hpp"

namespace vantarel::managed_fs {

Result<CreatedTree> extract_zip_on_disk(const std::filesystem::path& managed_root,
                                        const std::filesystem::path& archive);

}  // namespace vantarel::managed_fs
