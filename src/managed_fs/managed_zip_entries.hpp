#pragma once
// The ZIP entry view shared by extraction and by the check of every archive we write: an archive opened
// read-only from a descriptor with its structure checked, and the plan of its entries, inspected whole
// before anything is created. Every name, kind, count and size rule of an archive stands here.

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "error/result.hpp"
#include "zip/zip_reader.hpp"

namespace vantarel::managed_fs {

// The longest entry name an archive may hold, in bytes, and the most path components in one.
inline constexpr std::size_t kMaxZipNameBytes = 1024;
inline constexpr std::size_t kMaxZipNameComponents = 64;

// An open archive and, per entry index, whether its stored name holds a NUL byte (which the ZIP library
// would silently turn into a space).
struct OpenZip {
    zip::ZipArchive archive;
    std::vector<bool> name_has_nul;
};

// Reads the archive on `fd` (which stays the caller's). InvalidManagedArchive when its central directory
// or local headers are damaged or disagree.
Result<OpenZip> open_zip_for_reading(int fd);

struct ZipEntryPlan {
    std::vector<std::string> components;  // the relative path, 1 to 64 valid managed names
    zip_uint64_t index = 0;
    std::uint64_t declared_size = 0;
    bool is_folder = false;
};

// Every entry checked in archive order: counts, names, kinds, duplicates, links, encryption and sizes.
Result<std::vector<ZipEntryPlan>> inspect_zip_entries(const OpenZip& opened);

// The base name of the folder an archive extracts into ("Extracted ZIP" when its stem gives none).
std::string extraction_folder_name(const std::filesystem::path& archive);

// Drops a wrapping folder named like the archive from every planned path.
void strip_wrapping_folder(std::vector<ZipEntryPlan>& plan, const std::string& base_name);

}  // namespace vantarel::managed_fs
