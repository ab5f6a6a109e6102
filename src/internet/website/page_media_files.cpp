/*
 * Picks the check for a saved medium by its lower-cased file extension and answers its content
 * kind and MIME type, or an error. Icons are read whole and their directory is checked here, while
 * SVG and all other files go to shared checks.
 */
#include "internet/website/page_media_files.hpp"

#include <fstream>
#include <iterator>
#include <vector>

#include "internet/website/ascii_text.hpp"
#include "native/media_validation.hpp"

namespace vantarel::internet::website {
namespace {

constexpr std::size_t kIconHeaderBytes = 6;
constexpr std::size_t kIconEntryBytes = 16;
constexpr std::size_t kIconEntriesChecked = 64;
// One header and one entry, 6 + 16 bytes: the smallest file that can list an image.
constexpr std::size_t kMinIconBytes = 22;

// Reads up to four bytes, lowest first: 02 01 gives 258. Nothing is bounds-checked, so callers
// must first make sure that offset + width lies within the span.
std::uint32_t little_endian(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= static_cast<std::uint32_t>(bytes[offset + i]) << (8 * i);
    return value;
}

}  // namespace

bool is_sound_icon(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kMinIconBytes) return false;
    if (little_endian(bytes, 0, 2) != 0 || little_endian(bytes, 2, 2) != 1) return false;
    const std::size_t count = little_endian(bytes, 4, 2);
    // Proves that the whole directory is present before the loop reads it: three images need 6 +
    // 16 * 3 = 54 bytes.
    if (count < 1 || bytes.size() < kIconHeaderBytes + kIconEntryBytes * count) return false;
    for (std::size_t i = 0; i < count && i < kIconEntriesChecked; ++i) {
        const std::size_t entry = kIconHeaderBytes + kIconEntryBytes * i;
        // Size and offset are held in 64 bits so that their sum cannot wrap: two values near 4 GiB
        // would otherwise add up to a small number and pass the bound.
        const std::uint64_t image_size = little_endian(bytes, entry + 8, 4);
        const std::uint64_t image_offset = little_endian(bytes, entry + 12, 4);
        if (image_size == 0 || image_offset + image_size > bytes.size()) return false;
    }
    return true;
}

Result<DetectedMediaType> validate_downloaded_page_media(const std::filesystem::path& path, std::uint64_t size) {
    const std::string name = path.filename().string();
    // Only the part after the last dot counts, so "logo.svg.ICO" is an icon. A name without a dot
    // gives an empty extension and takes the general route at the end.
    const auto dot = name.rfind('.');
    const std::string extension =
        dot == std::string::npos ? std::string() : ascii_lower(std::string_view(name).substr(dot + 1));
    if (extension == "svg") {
        auto checked = native::validate_local_media_file(path);
        if (!checked) return Unexpected(std::move(checked).error());
        if (checked->kind != native::WallMediaKind::Svg) return fail(ErrorKind::InvalidInternetWorldContent);
        return DetectedMediaType{records::InternetContentKind::Image, native::kSvgMimeType};
    }
    if (extension == "ico") {
        std::ifstream in(path, std::ios::binary);
        if (!in) return fail(ErrorKind::InvalidInternetWorldContent);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad() || !is_sound_icon(bytes)) return fail(ErrorKind::InvalidInternetWorldContent);
        return DetectedMediaType{records::InternetContentKind::Image, "image/x-icon"};
    }
    // The only route that uses the size given by the caller.
    return media_type_for_extension(path, size);
}

}  // namespace vantarel::internet::website
