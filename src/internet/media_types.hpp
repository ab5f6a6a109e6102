#pragma once
// The content kind and media type of a file that came from the internet, for a file already on disk:
// the extension proposes a type and the file's first bytes (and, for JPEG and PDF, its structure) must
// bear it out, within fixed size and dimension limits. A file that proposes nothing or fails its check
// is a plain download; only a file that cannot be opened or read is an error (InvalidWorldPackage).

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/media_records.hpp"

namespace vantarel::internet {

inline constexpr std::uint64_t kMaxTextBytes = 1'048'576;
inline constexpr std::uint64_t kMaxImageBytes = 33'554'432;
inline constexpr std::uint64_t kMaxImageSide = 16'384;
inline constexpr std::uint64_t kMaxImagePixels = 40'000'000;

struct DetectedMediaType {
    records::InternetContentKind kind = records::InternetContentKind::Download;
    std::string_view media_type;

    friend bool operator==(const DetectedMediaType&, const DetectedMediaType&) = default;
};

// `size` is the file's size as the caller knows it; it is not measured again.
Result<DetectedMediaType> media_type_for_extension(const std::filesystem::path& path, std::uint64_t size);
// The same answer for a file whose bytes the caller holds, named by `name`, without reading the disk.
DetectedMediaType media_type_for_bytes(const std::filesystem::path& name, std::span<const std::uint8_t> bytes);

// Checks of the first bytes of a file (at most 64); a header too short for a check fails it.
using Header = std::span<const std::uint8_t>;
bool check_png_header(Header header, std::uint64_t size);
bool check_gif_header(Header header);
bool check_bmp_header(Header header, std::uint64_t size);
bool check_webp_header(Header header, std::uint64_t size);
bool check_mp3_header(Header header);

}  // namespace vantarel::internet
