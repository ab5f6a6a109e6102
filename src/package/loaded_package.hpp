#pragma once
// What reading a world package yields, whatever its form, and every limit the reader holds a package to.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/file_handle.hpp"
#include "records/world/manifest.hpp"
#include "util/saturating.hpp"

namespace vantarel::package {

struct LoadedWorldPackage {
    // As read from world.json; versions 1 to 3 upgraded in place to stable identities, version 5 with the
    // entities of every external chunk merged into the world's lists.
    records::world::WorldPackageManifest manifest;
    // The bytes of each declared poster asset by its key, each verified against its declaration.
    std::map<std::string, std::string> poster_asset_bytes;
    // Regular files below "content/"; the directory entries counted; their uncompressed bytes. Saturating.
    std::uint64_t content_file_count = 0;
    std::uint64_t directory_count = 0;
    std::uint64_t content_byte_count = 0;
    // A standalone world.json rather than a ZIP: no assets, all counts 0.
    bool standalone = false;
    // The archive file that was read, still open, so that an import extracts the very bytes that were
    // validated even when the path names another file by then. Empty for a standalone document.
    std::shared_ptr<const platform::FileHandle> archive_file;
};

inline constexpr std::uint64_t kMaxPackageZipBytes = 1'073'741'824;
inline constexpr std::uint64_t kMaxPackageZipEntries = 20'000;
inline constexpr std::uint64_t kMaxPackageExpandedBytes = 1'073'741'824;
inline constexpr std::uint64_t kMaxWorldJsonBytes = 33'554'432;
inline constexpr std::uint64_t kMaxCompanionFileBytes = 1'048'576;
inline constexpr std::uint64_t kMaxContentFileBytes = 134'217'728;
inline constexpr std::uint64_t kMaxContentTotalBytes = 536'870'912;
inline constexpr std::uint64_t kMaxIntegrityDeclaredBytes = 1'073'741'824;
inline constexpr std::uint64_t kMaxPosterAssetBytes = 8'388'608;
inline constexpr std::uint64_t kMaxPosterAssetTotalBytes = 67'108'864;
inline constexpr std::uint32_t kMaxPosterAssetDimension = 8'192;
inline constexpr std::uint64_t kMaxPosterAssetPixels = 24'000'000;
inline constexpr std::size_t kMaxPosterAssets = 128;
inline constexpr std::size_t kMaxWallPosters = 128;
inline constexpr std::uint64_t kMaxChunkDocumentBytes = 8'388'608;

using util::saturating_add;

}  // namespace vantarel::package
