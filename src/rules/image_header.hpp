#pragma once
// Recognises complete PNG, JPEG and WebP data from its container structure alone (no pixels decoded),
// within the poster size limits, and takes its SHA-256. Every refusal is the same InvalidPoster.

#include <cstdint>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "util/sha.hpp"

namespace vantarel::rules {

inline constexpr std::size_t kMaxImageBytes = 8 * 1024 * 1024;
inline constexpr std::uint32_t kMaxImageSide = 8192;
inline constexpr std::uint64_t kMaxImagePixels = 24'000'000;

struct ValidatedImage {
    std::vector<std::uint8_t> bytes;
    std::string_view mime_type;  // "image/png", "image/jpeg" or "image/webp"
    util::Sha256Digest digest{};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Takes the bytes over; on refusal they are released.
Result<ValidatedImage> sniff_image_header(std::vector<std::uint8_t> bytes);

}  // namespace vantarel::rules
