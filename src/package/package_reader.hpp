#pragma once
// The one reader of world packages: a chosen file, a ZIP archive (".vantarel") or a standalone
// world.json, becomes a validated LoadedWorldPackage within the package limits, or is refused with the
// message of its first broken rule. Import, the export's read-back and internet worlds all read here.
// Nothing is ever written. Blocking file work on the calling thread.

#include <filesystem>

#include "error/result.hpp"
#include "package/loaded_package.hpp"

namespace vantarel::package {

// Any chosen package: told apart by its first bytes (a JSON object is a standalone world.json).
Result<LoadedWorldPackage> load_and_validate_world_package(const std::filesystem::path& path);

// A package that is a ZIP archive.
Result<LoadedWorldPackage> read_world_package_source(const std::filesystem::path& path);

// True when the file's first bytes, after white space, begin a JSON object. One read of at most 64 bytes.
Result<bool> open_selected_package_file(const std::filesystem::path& path);

}  // namespace vantarel::package
