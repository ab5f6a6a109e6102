#pragma once
// Page images made safe for a package: a stored page image becomes a self-contained PNG, JPEG or WebP
// file of at most 4096 pixels a side and 16,000,000 pixels, or nothing. Files the poster check already
// accepts go through byte for byte; other rasters (PNG, JPEG, GIF, WebP, BMP, ICO, recognised by their
// first bytes only) are decoded by the one decoder their bytes name, within a 512 MiB pixel budget that
// is checked before any pixel exists, resampled with a three-lobe Lanczos filter when too large and
// written as PNG; an SVG that passes the media safety scan is rendered from memory, with no base
// location, so none of its references can reach a file or the network.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vantarel::internet::website {

inline constexpr std::uint32_t kMaxPosterImageSide = 4096;
inline constexpr std::uint64_t kMaxPosterImagePixels = 16'000'000;
inline constexpr std::uint64_t kMaxDecodeBytes = 536'870'912;
// Stored page media are at most this large (the fetch's limit for one asset).
inline constexpr std::uint64_t kMaxStoredImageBytes = 33'554'432;

struct PosterImage {
    std::string bytes;
    std::string mime_type;  // "image/png", "image/jpeg" or "image/webp"
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The package form of the stored file `path`, whose download was given `media_type`; nothing when the
// file cannot be read, is no usable image, or its converted form is refused by the poster check.
std::optional<PosterImage> prepare_poster_image(const std::filesystem::path& path, std::string_view media_type);

// The scale that brings a picture of w × h within the side and pixel bounds (at most 1).
double poster_image_scale(double width, double height);

}  // namespace vantarel::internet::website
