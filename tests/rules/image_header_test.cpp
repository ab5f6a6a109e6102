/*
 * Builds small PNG, JPEG and WebP files byte by byte and feeds them to sniff_image_header, which
 * must either report type, size, digest and the unchanged bytes or refuse. The builders write just
 * enough structure for the header walk, with zero-filled or token image data, so acceptance here
 * says nothing about whether the pixels decode. Refusals come from changing one thing in an
 * otherwise accepted file: a parameter of the builder, a byte of its output or its length. The
 * last test covers the limits on file size, side length and pixel count.
 */
#include "rules/image_header.hpp"

#include <gtest/gtest.h>

#include <string>

#include "util/hex.hpp"

namespace vantarel::rules {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The shift must be signed: after 0 it steps to -8 and ends the loop, while an unsigned one would
// wrap and never stop.
void put_be32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
void put_le32(Bytes& b, std::uint32_t v) {
    for (int s = 0; s <= 24; s += 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
void put_text(Bytes& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }

// The length field counts the data alone, without type or CRC, so a chunk takes 12 bytes more than
// its data. The type must be exactly four characters, as nothing here pads it.
void png_chunk(Bytes& b, std::string_view type, const Bytes& data) {
    put_be32(b, static_cast<std::uint32_t>(data.size()));
    put_text(b, type);
    b.insert(b.end(), data.begin(), data.end());
    put_be32(b, 0);  // CRC, not checked
}

// Tests set these by designated initialisers, which C++ accepts only in declaration order, so
// reordering the fields stops the tests from compiling.
struct PngSpec {
    std::uint32_t width = 1, height = 1;
    std::uint8_t depth = 8, colour = 6, interlace = 0;
    bool idat = true;
    // When false, a tEXt chunk goes ahead of IHDR; the IHDR chunk itself is still written.
    bool ihdr_first = true;
    std::size_t idat_size = 10;
};

Bytes png(const PngSpec& s = {}) {
    Bytes b{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    put_be32(ihdr, s.width);
    put_be32(ihdr, s.height);
    // Two 4-byte sizes and these five bytes make the 13 bytes an IHDR chunk holds; the fixed zeros
    // are the compression and filter methods.
    ihdr.insert(ihdr.end(), {s.depth, s.colour, 0, 0, s.interlace});
    if (!s.ihdr_first) png_chunk(b, "tEXt", Bytes(3, 'a'));
    png_chunk(b, "IHDR", ihdr);
    if (s.idat) png_chunk(b, "IDAT", Bytes(s.idat_size, 0));
    png_chunk(b, "IEND", {});
    return b;
}

// Segment lengths include their own two bytes: the frame's 0x0B is 2 + 1 precision + 2 height + 2
// width + 1 component count + 3 for the single component. Height is stored before width, the
// reverse of the parameter order.
Bytes jpeg(std::uint8_t precision = 8, std::uint16_t width = 640, std::uint16_t height = 480, bool frame = true) {
    Bytes b{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 'J', 'F', 0xFF, 0xDB, 0x00, 0x03, 0x00};
    if (frame)
        b.insert(b.end(), {0xFF, 0xC0, 0x00, 0x0B, precision, static_cast<std::uint8_t>(height >> 8),
                           static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(width >> 8),
                           static_cast<std::uint8_t>(width), 0x01, 0x01, 0x11, 0x00});
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

// The RIFF size covers everything after itself: 4 for "WEBP", 8 for the chunk header, then the
// payload. No pad byte is written, so payloads must have an even length; those used here are 10
// bytes.
Bytes webp(char kind, const Bytes& payload) {
    Bytes b;
    put_text(b, "RIFF");
    put_le32(b, static_cast<std::uint32_t>(4 + 8 + payload.size()));
    put_text(b, "WEBP");
    put_text(b, "VP8");
    b.push_back(static_cast<std::uint8_t>(kind));
    put_le32(b, static_cast<std::uint32_t>(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// Three bytes of frame tag and the three-byte start code come before the sizes, which are
// little-endian with 14 bits of size and 2 of scale.
Bytes vp8(std::uint16_t w, std::uint16_t h) {
    return {0,
            0,
            0,
            0x9D,
            0x01,
            0x2A,
            static_cast<std::uint8_t>(w),
            static_cast<std::uint8_t>(w >> 8),
            static_cast<std::uint8_t>(h),
            static_cast<std::uint8_t>(h >> 8)};
}

bool accepted(Bytes b) { return sniff_image_header(std::move(b)).has_value(); }

TEST(ImageHeader, MinimalPngIsAcceptedWithDigest) {
    const Bytes data = png();
    auto image = sniff_image_header(data);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mime_type, "image/png");
    EXPECT_EQ(image->width, 1u);
    EXPECT_EQ(image->height, 1u);
    EXPECT_EQ(image->bytes, data);
    EXPECT_EQ(util::hex_lower(util::ByteView(image->digest)),
              util::hex_lower(util::ByteView(util::sha256(util::ByteView(data)))));
}

TEST(ImageHeader, PngStructure) {
    EXPECT_TRUE(accepted(png({.interlace = 1})));
    EXPECT_TRUE(accepted(png({.depth = 16, .colour = 0})));
    EXPECT_FALSE(accepted(png({.idat = false})));
    EXPECT_FALSE(accepted(png({.ihdr_first = false})));
    EXPECT_FALSE(accepted(png({.depth = 16, .colour = 3})));
    EXPECT_FALSE(accepted(png({.depth = 8, .colour = 5})));
    EXPECT_FALSE(accepted(png({.interlace = 2})));
    Bytes trailing = png();
    trailing.push_back(0);
    EXPECT_FALSE(accepted(trailing));
    Bytes truncated = png();
    truncated.resize(truncated.size() - 1);
    EXPECT_FALSE(accepted(truncated));
    const Bytes full = png();
    // Signature (8) and IHDR chunk (12 + 13) end at byte 33, so 32 bytes cut off the last CRC
    // byte.
    EXPECT_FALSE(accepted(Bytes(full.begin(), full.begin() + 32)));
}

TEST(ImageHeader, JpegStructure) {
    auto image = sniff_image_header(jpeg());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mime_type, "image/jpeg");
    EXPECT_EQ(image->width, 640u);
    EXPECT_EQ(image->height, 480u);
    EXPECT_TRUE(accepted(jpeg(12)));
    EXPECT_FALSE(accepted(jpeg(10)));
    EXPECT_FALSE(accepted(jpeg(8, 640, 480, false)));
    Bytes trailing = jpeg();
    trailing.push_back(0);
    EXPECT_FALSE(accepted(trailing));
    EXPECT_FALSE(accepted(jpeg(8, 0, 480)));
}

TEST(ImageHeader, WebpKinds) {
    auto lossy = sniff_image_header(webp(' ', vp8(300, 0x4000 | 200)));
    ASSERT_TRUE(lossy);
    EXPECT_EQ(lossy->mime_type, "image/webp");
    EXPECT_EQ(lossy->width, 300u);
    EXPECT_EQ(lossy->height, 200u) << "top bits are a scale field";
    EXPECT_FALSE(accepted(webp(' ', vp8(0x4000, 10)))) << "low 14 bits zero";

    // Lossless: width 1 + 0x0FF + 0x3F*256 stored, height bits spread over three bytes.
    auto lossless = sniff_image_header(webp('L', {0x2F, 0x63, 0x40, 0x01, 0x00, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(lossless);
    // Width less one is the low 14 bits: 0x63 + (0x40 & 0x3F) * 256 = 99, so 100. Height less one
    // starts with the top two bits of 0x40, which give 1, and continues with 0x01 shifted by two,
    // which gives 4: 5 in total, so 6.
    EXPECT_EQ(lossless->width, 1u + 0x63);
    EXPECT_EQ(lossless->height, 1u + (1 + 1 * 4));

    auto extended = sniff_image_header(webp('X', {0, 0, 0, 0, 0x1F, 0x03, 0x00, 0xFF, 0x00, 0x00}));
    ASSERT_TRUE(extended);
    // Both sizes are stored less one in 24 little-endian bits: 0x00031F is 799 and 0x0000FF is
    // 255.
    EXPECT_EQ(extended->width, 800u);
    EXPECT_EQ(extended->height, 256u);

    Bytes wrong_size = webp(' ', vp8(10, 10));
    // Byte 4 is the low byte of the RIFF size, so 22 becomes 23 while the file keeps its length.
    wrong_size[4] += 1;
    EXPECT_FALSE(accepted(wrong_size));
    EXPECT_FALSE(accepted(webp('Q', vp8(10, 10))));
}

TEST(ImageHeader, SizeAndPixelLimits) {
    EXPECT_FALSE(accepted({}));
    // Exactly 8 MiB of a valid PNG (the padding sits in the IDAT chunk), and one byte more.
    const std::size_t overhead = png({.idat_size = 0}).size();
    EXPECT_TRUE(accepted(png({.idat_size = kMaxImageBytes - overhead})));
    EXPECT_FALSE(accepted(png({.idat_size = kMaxImageBytes - overhead + 1})));

    // 8192 x 2929 is 23,994,368 pixels and passes; 4899 x 4899 is 24,000,201 and fails, though
    // both sides are well under 8192. 8193 x 1 fails on the side alone.
    EXPECT_TRUE(accepted(png({.width = 8192, .height = 2929})));
    EXPECT_FALSE(accepted(png({.width = 8192, .height = 2930})));
    EXPECT_FALSE(accepted(png({.width = 4899, .height = 4899})));
    EXPECT_FALSE(accepted(png({.width = 8193, .height = 1})));
    EXPECT_FALSE(accepted(png({.width = 0, .height = 1})));
    EXPECT_FALSE(accepted(Bytes{'G', 'I', 'F', '8', '9', 'a'}));
}

}  // namespace
}  // namespace vantarel::rules
