#pragma once
// Packing a managed folder's contents into a new ZIP archive beside it: fixed order, times and
// permissions, names the extraction side accepts. The archive is written in staging, read back with the
// extraction rules and only then renamed into place under a free name. Blocking: run on the blocking pool.

#include <filesystem>
#include <string>

#include "error/result.hpp"
#include "managed_fs/managed_trees.hpp"

namespace vantarel::managed_fs {

// The n-th archive name to try for a folder named `folder_name` (n = 0: "<stem>.zip", then
// "<stem> (n).zip"), the stem cut to fit 240 bytes. InvalidManagedName for an empty stem or a candidate
// the name rules refuse.
Result<std::string> zip_archive_name(const std::string& folder_name, unsigned n);

Result<CreatedTree> zip_folder_on_disk(const std::filesystem::path& managed_root, const std::filesystem::path& folder);

}  // namespace vantarel::managed_fs
