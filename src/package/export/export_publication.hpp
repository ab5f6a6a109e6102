#pragma once
// Putting a finished package at the chosen destination without ever writing into the destination: the
// package goes into an exclusive temporary sibling, is flushed, is read back through the import's own
// loading and validation, and only then takes the destination's name, by a move that replaces nothing
// or, over an existing file, by a replacement that keeps the old file under a backup name while it runs.
// Whatever fails, the temporary file is removed and the destination keeps its content. Blocking.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "package/export/package_archive.hpp"

namespace vantarel::package {

// True when the destination received a standalone world.json rather than a ZIP archive.
Result<bool> export_world_package(const std::filesystem::path& destination, const PackageContents& contents);

// Removes a temporary or backup file of an export; a failure other than "not found" is logged only.
void cleanup_export_file(const std::filesystem::path& path, std::string_view operation_id);

}  // namespace vantarel::package
