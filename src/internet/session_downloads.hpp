#pragma once
// Saving a file of the open internet session where the user chose: the bytes go to a hidden temporary
// file beside the destination, are forced to disk and then take the destination's place in one rename,
// so the destination is never half written and an existing one stays as it was until that rename.

#include <cstdint>
#include <filesystem>

#include "error/result.hpp"

namespace vantarel::internet {

// InternetWorldSessionExpired when the session file is gone, unreadable or no longer of `expected_size`
// bytes; InternetWorldDownloadFailed for every problem on the destination's side.
Result<void> copy_session_file_to_destination(const std::filesystem::path& source, std::uint64_t expected_size,
                                              const std::filesystem::path& destination);

// Puts the finished temporary file in the destination's place; InternetWorldDownloadFailed on any failure.
Result<void> publish_downloaded_file(const std::filesystem::path& temporary, const std::filesystem::path& destination);

}  // namespace vantarel::internet
