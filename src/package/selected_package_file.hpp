#pragma once
// The package file a user chose, opened for reading. Only a regular file is read: a folder, a link whose
// target is gone, a FIFO or a device is refused before anything is read from it, so a read can neither
// block nor run for ever.

#include <cstdint>
#include <filesystem>

#include "error/result.hpp"
#include "platform/file_handle.hpp"

namespace vantarel::package {

struct SelectedPackageFile {
    platform::FileHandle file;
    std::uint64_t size = 0;
};

// The metadata of the path (following links; of the link itself when its target cannot be reached).
// StorageIo "read_package_metadata" when none can be read; "the selected package is not a regular file".
Result<std::uint64_t> selected_package_size(const std::filesystem::path& path);

// As selected_package_size, then opened (StorageIo "open_selected_package") and checked again on the
// open file, so that a file swapped in between is still refused.
Result<SelectedPackageFile> open_selected_package(const std::filesystem::path& path);

// StorageIo for the selected package in the given phase, from errno.
CoreError selected_package_io_error(std::string_view phase, const std::filesystem::path& path, int error_number);

}  // namespace vantarel::package
