/*
 * Reads an image's type and dimensions from its header bytes without decoding pixels, and returns
 * them with the bytes and their SHA-256 digest. sniff_image_header limits the byte count, sniff
 * picks a format reader by the leading bytes, and the dimensions found are then checked against
 * the side and pixel limits. The integer helpers do no bounds checks, so each reader depends on
 * the minimum length tested in sniff or on its own tests before a read. Every refusal ends as
 * InvalidPoster.
 */
#include "rules/image_header.hpp"

#include <array>
#include <cstring>
#include <optional>

namespace vantarel::rules {
namespace {

struct Dimensions {
    // Views a string literal, so it stays valid after the input bytes are moved.
    std::string_view mime_type;
    std::uint32_t width;
    std::uint32_t height;
};

using Bytes = std::span<const std::uint8_t>;

std::uint32_t be32(Bytes d, std::size_t at) {
    // Each byte is widened before the shift, since a plain byte would promote to a signed int.
    // Bytes 00 00 01 02 give 258.
    return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) | (std::uint32_t{d[at + 2]} << 8) |
           d[at + 3];
}
std::uint32_t be16(Bytes d, std::size_t at) { return (std::uint32_t{d[at]} << 8) | d[at + 1]; }
std::uint32_t le32(Bytes d, std::size_t at) {
    return d[at] | (std::uint32_t{d[at + 1]} << 8) | (std::uint32_t{d[at + 2]} << 16) |
           (std::uint32_t{d[at + 3]} << 24);
}
std::uint32_t le24(Bytes d, std::size_t at) {
    return d[at] | (std::uint32_t{d[at + 1]} << 8) | (std::uint32_t{d[at + 2]} << 16);
}
std::uint32_t le16(Bytes d, std::size_t at) { return d[at] | (std::uint32_t{d[at + 1]} << 8); }
bool text_at(Bytes d, std::size_t at, std::string_view s) {
    return at + s.size() <= d.size() && std::memcmp(d.data() + at, s.data(), s.size()) == 0;
}

bool png_depth_allowed(std::uint8_t colour_type, std::uint8_t depth) {
    switch (colour_type) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

std::optional<Dimensions> sniff_png(Bytes d) {
    // The 33 bytes sniff requires cover the 8-byte signature and the whole first chunk (4 length,
    // 4 type, 13 data, 4 CRC), so the fixed offsets up to 28 exist.
    if (be32(d, 8) != 13 || !text_at(d, 12, "IHDR")) return std::nullopt;
    const std::uint32_t width = be32(d, 16), height = be32(d, 20);
    if (!png_depth_allowed(d[25], d[24]) || d[26] != 0 || d[27] != 0 || d[28] > 1) return std::nullopt;
    // Chunk walk: length, type, data, CRC (ignored). The first IEND decides.
    const std::uint64_t size = d.size();
    std::uint64_t offset = 8;
    bool first = true, seen_idat = false;
    while (offset + 8 <= size) {
        const std::uint64_t length = be32(d, offset);
        // A chunk takes 12 bytes besides its data. The 64-bit sum cannot wrap for a length near
        // the 32-bit maximum, and each step moves at least 12 bytes, so the walk ends.
        if (offset + length + 12 > size) return std::nullopt;
        if (first && !text_at(d, offset + 4, "IHDR")) return std::nullopt;
        first = false;
        if (text_at(d, offset + 4, "IDAT")) seen_idat = true;
        if (text_at(d, offset + 4, "IEND")) {
            // The end chunk must be empty, follow image data and finish exactly at the last byte,
            // so a file with trailing bytes is refused.
            if (length == 0 && offset + 12 == size && seen_idat) return Dimensions{"image/png", width, height};
            return std::nullopt;
        }
        offset += length + 12;
    }
    return std::nullopt;
}

// C4, C8 and CC lie in the same range but are not frame headers, so they carry no dimensions.
bool is_frame_header(std::uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

std::optional<Dimensions> sniff_jpeg(Bytes d) {
    const std::size_t size = d.size();
    std::size_t at = 2;
    while (at < size) {
        const std::uint8_t m = d[at];
        if (m == 0xFF) {
            ++at;
            if (at >= size) return std::nullopt;
            continue;
        }
        if (m == 0xD9) return std::nullopt;  // end of image before any frame header
        // These codes have no length field, so the walk steps over the single byte.
        if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {
            if (at + 2 >= size) return std::nullopt;
            ++at;
            continue;
        }
        if (at + 2 >= size) return std::nullopt;
        // The length counts its own two bytes but not the marker: with the marker at 3 and length
        // 16, the next segment starts at 20.
        const std::size_t length = be16(d, at + 1);
        if (length < 2 || at + 1 + length > size) return std::nullopt;
        if (is_frame_header(m)) {
            if (length < 8) return std::nullopt;
            const std::uint8_t precision = d[at + 3];
            if (precision != 8 && precision != 12 && precision != 16) return std::nullopt;
            // The frame header stores height before width, hence the descending offsets.
            return Dimensions{"image/jpeg", be16(d, at + 6), be16(d, at + 4)};
        }
        at += 1 + length;
        if (at + 2 > size) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Dimensions> sniff_webp(Bytes d) {
    const std::uint64_t size = d.size();
    // The RIFF size leaves out its own first 8 bytes. The fourth letter of the chunk name, at
    // offset 15, selects the layout below.
    if (!text_at(d, 0, "RIFF") || !text_at(d, 8, "WEBP") || std::uint64_t{le32(d, 4)} + 8 != size ||
        !text_at(d, 12, "VP8"))
        return std::nullopt;
    const std::uint64_t chunk = le32(d, 16);
    if (chunk + 20 > size) return std::nullopt;
    switch (d[15]) {
    case ' ':
        if (chunk < 10 || d[23] != 0x9D || d[24] != 0x01 || d[25] != 0x2A) return std::nullopt;
        // The low 14 bits hold the size; the upper two are a scaling hint and are masked off.
        return Dimensions{"image/webp", le16(d, 26) & 0x3FFF, le16(d, 28) & 0x3FFF};
    case 'L':
        if (chunk < 5 || d[20] != 0x2F) return std::nullopt;
        // Width and height are packed as 14 bits each, less one. Bytes 63 40 0C 00 from offset 21
        // give width 1 + 99 = 100 and height 1 + 1 + 48 = 50.
        return Dimensions{"image/webp", 1 + (d[21] + (d[22] & 0x3Fu) * 256),
                          1 + ((d[22] >> 6) + d[23] * 4u + (d[24] & 0x0Fu) * 1024)};
    case 'X':
        if (chunk < 10) return std::nullopt;
        return Dimensions{"image/webp", 1 + le24(d, 24), 1 + le24(d, 27)};
    default: return std::nullopt;
    }
}

std::optional<Dimensions> sniff(Bytes d) {
    static constexpr std::array<std::uint8_t, 8> kPngSignature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (d.size() >= 33 && std::memcmp(d.data(), kPngSignature.data(), kPngSignature.size()) == 0) return sniff_png(d);
    if (d.size() >= 4 && d[0] == 0xFF && d[1] == 0xD8 && d[d.size() - 2] == 0xFF && d[d.size() - 1] == 0xD9)
        return sniff_jpeg(d);
    if (d.size() >= 30) return sniff_webp(d);
    return std::nullopt;
}

}  // namespace

Result<ValidatedImage> sniff_image_header(std::vector<std::uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > kMaxImageBytes) return Unexpected(CoreError(ErrorKind::InvalidPoster));
    const std::optional<Dimensions> dims = sniff(bytes);
    // The product is taken in 64 bits so that large sides cannot wrap below the pixel limit.
    if (!dims || dims->width < 1 || dims->width > kMaxImageSide || dims->height < 1 || dims->height > kMaxImageSide ||
        std::uint64_t{dims->width} * dims->height > kMaxImagePixels)
        return Unexpected(CoreError(ErrorKind::InvalidPoster));
    ValidatedImage image;
    // The digest must be taken before the next line moves the bytes out.
    image.digest = util::sha256(util::ByteView(bytes));
    image.bytes = std::move(bytes);
    image.mime_type = dims->mime_type;
    image.width = dims->width;
    image.height = dims->height;
    return image;
}

}  // namespace vantarel::rules
