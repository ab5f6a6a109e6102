#pragma once
// What a downloaded page medium proves to be once saved: an SVG must pass the local media checks, an
// icon must hold a sound directory, and everything else is judged by its extension and content.

#include <cstdint>
#include <filesystem>
#include <span>

#include "error/result.hpp"
#include "internet/media_types.hpp"

namespace vantarel::internet::website {

// Fails with InvalidInternetWorldContent for an unreadable or malformed icon and an SVG that is not
// classified as SVG; passes on the errors of the local media check and of media_type_for_extension.
Result<DetectedMediaType> validate_downloaded_page_media(const std::filesystem::path& path, std::uint64_t size);

// The icon directory check on the whole file (little-endian): reserved 0, type 1, at least one image,
// the directory within the file, and each of the first 64 entries a non-empty image inside the file.
bool is_sound_icon(std::span<const std::uint8_t> bytes);

}  // namespace vantarel::internet::website
