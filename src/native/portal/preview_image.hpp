#pragma once
// The still image of a program window that its poster shows while the program is away: the size it is
// shown at, whether a captured image shows real content, and its PNG data URL.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/window_system.hpp"

namespace vantarel::native::portal {

struct PreviewSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PreviewSize&, const PreviewSize&) = default;
};

// Windows larger than this many pixels are not captured at all.
inline constexpr std::uint64_t kLargestCapturedWindow = 16'000'000;

// The window's size fitted into 1920 × 1080 (never enlarged, aspect kept, rounded down, at least 1);
// none for a side that is not positive or a window over the capture limit.
std::optional<PreviewSize> preview_size(std::int64_t width, std::int64_t height);

// False for an image that is mostly transparent, nearly all black, or flat: what a capture of a window
// the screen copy cannot see looks like. Looks at no more than 65,536 sampled pixels.
bool capture_looks_usable(const platform::CapturedImage& image);

// The image resampled to `size` (a linear filter) where it differs, as "data:image/png;base64,…";
// none when the buffer is shorter than its size says or encoding fails.
std::optional<std::string> encode_preview(const platform::CapturedImage& image, PreviewSize size);

}  // namespace vantarel::native::portal
