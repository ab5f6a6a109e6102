#pragma once
// The documents an export writes: world.json with its integrity block, and one chunk document per
// spatial chunk that has anchors when the world's entities leave world.json. The integrity block binds
// every chunk document, poster asset and included file, so the package reads back exactly as written.

#include <cstdint>
#include <string>
#include <vector>

#include "error/result.hpp"
#include "package/export/included_content.hpp"
#include "records/world/manifest.hpp"

namespace vantarel::package {

inline constexpr std::string_view kChunkDocumentMediaType = "application/vnd.vantarel.world-chunk+json";
// A level-1 world with more entities than this moves them into chunk documents.
inline constexpr std::size_t kMaxInlineEntities = 128;

struct PosterAssetPayload {
    std::string key;
    std::string archive_path;  // below "assets/"
    std::string mime_type;
    std::string bytes;
    std::string sha256;
    std::uint32_t width_pixels = 0;
    std::uint32_t height_pixels = 0;
};

struct GeneratedPackageFile {
    std::string uri;
    std::string media_type;
    std::string bytes;
    std::string sha256;
};

struct PackageDocuments {
    std::string world_json;
    std::vector<GeneratedPackageFile> chunk_documents;  // empty when the entities stay inline
};

// Changes `manifest` in place (chunk members, emptied entity lists, integrity). InvalidWorldPackage for a
// format version other than 5 or a writer failure, the validation's error, CorruptData for a chunk that
// names a missing key, WorldPackageTooLarge for an oversized document, UnsafeWorldPackage for two bound
// files a case-insensitive file system could not tell apart.
Result<PackageDocuments> prepare_package_documents(records::world::WorldPackageManifest& manifest,
                                                   const std::vector<IncludedSourceEntry>& source_entries,
                                                   const std::vector<PosterAssetPayload>& poster_assets);

}  // namespace vantarel::package
