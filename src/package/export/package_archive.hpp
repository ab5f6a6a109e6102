#pragma once
// The bytes of a package, written into the export's temporary file: a standalone world.json when nothing
// else goes with it, otherwise a ZIP archive in a fixed entry order with fixed dates and modes. Chunk
// documents and artwork are checked once more against their digests, and each included file is copied
// only while it is still the very file whose digest was recorded.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "package/export/included_content.hpp"
#include "package/export/package_documents.hpp"

namespace vantarel::package {

// Fixed ZIP entry options: 1980-01-01 00:00:00, files 0600, folders 0700.
inline constexpr std::uint16_t kPackageDosDate = 0x0021;
inline constexpr std::uint16_t kPackageDosTime = 0;

struct PackageContents {
    const std::string& world_json;
    const std::vector<GeneratedPackageFile>& chunk_documents;
    const std::vector<IncludedSourceEntry>& source_entries;
    const std::vector<PosterAssetPayload>& poster_assets;
    const std::optional<std::string>& guide;
    bool standalone_allowed = true;

    bool standalone() const {
        return standalone_allowed && !guide && chunk_documents.empty() && source_entries.empty() &&
               poster_assets.empty();
    }
};

// Writes the package into the open, empty file `fd` (named `temporary` in error records, which carry
// `operation_id`). StorageIo for a write, CorruptData for a document or artwork that changed,
// WorldPackageTooLarge for an oversized guide, UnsafeWorldPackage for an unusable entry name,
// WorldPackageSourceChanged for an included file that is no longer the one collected.
Result<void> write_package_archive(int fd, const std::filesystem::path& temporary, std::string_view operation_id,
                                   const PackageContents& contents);

}  // namespace vantarel::package
