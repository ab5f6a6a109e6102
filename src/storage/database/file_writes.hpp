#pragma once
// Whole-file writes that never leave a half-written file under the final name: the bytes go to a
// temporary sibling, are flushed to the disk, and the sibling is renamed into place.

#include <filesystem>
#include <string_view>

#include "error/result.hpp"

namespace vantarel::storage {

// Creates `path` with `bytes`; ManagedDestinationExists when something appeared there meanwhile, Io for
// any other failure. The temporary sibling is removed on every failure.
Result<void> write_new_file(const std::filesystem::path& path, std::string_view bytes);

// Writes `path` with `bytes`, replacing a file that is there. Io on failure; the old file then stays.
Result<void> replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vantarel::storage
