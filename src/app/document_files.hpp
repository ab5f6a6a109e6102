#pragma once
// Small whole-file reads and writes for the documents the start-up keeps (device identity, workspace
// registry, workspace manifest, device claim). Reads are bounded and refuse anything but a regular file;
// writes go to a temporary sibling that is flushed and then renamed into place, so a reader never sees
// half a document.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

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

// Writes through a temporary sibling and replaces whatever `path` held.
Expected<void, IoError> replace_file(const std::filesystem::path& path, std::string_view bytes);

// As replace_file, but fails with AlreadyExists, leaving everything as it was, when `path` exists.
Expected<void, IoError> create_file_no_replace(const std::filesystem::path& path, std::string_view bytes);

// True when something (of any kind, links not followed) is at `path`.
bool entry_exists(const std::filesystem::path& path);

}  // namespace vantarel::app
