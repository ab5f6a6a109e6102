#pragma once
// Small whole-file reads for the documents the start-up keeps (device identity, workspace registry,
// workspace manifest, device claim): bounded, and refusing anything but a regular file. They are written
// through platform/durable_files.hpp.

#include <cstddef>
#include <filesystem>
#include <string>

#include "error/io_error.hpp"
#include "util/expected.hpp"

namespace vantarel::app {

enum class ReadFailure { Io, NotAFile, TooLarge };

struct FileReadError {
    ReadFailure failure;
    IoError io;  // for ReadFailure::Io
};

// The whole file when it is a regular file (not reached through a link) of at most `cap` bytes.
Expected<std::string, FileReadError> read_small_file(const std::filesystem::path& path, std::size_t cap);

// True when something (of any kind, links not followed) is at `path`.
bool entry_exists(const std::filesystem::path& path);

}  // namespace vantarel::app
