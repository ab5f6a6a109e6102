// Media type detection over small files written for each case: the extension proposes, the bytes must
// confirm, and anything unconfirmed is a download.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "internet/media_types.hpp"
#include "support/image_bytes.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::internet {
namespace {

using records::InternetContentKind;
using testing::Bytes;
namespace images = testing::images;

// Writes the low bytes of v, least significant first, over bytes that must already exist, since
// operator[] checks no range. For example put_le(b, 4, 22, 4) stores 16 00 00 00 in hex from
// offset 4 on.
void put_le(Bytes& b, std::size_t at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Builds the two BMP headers alone, 14 + 40 = 54 bytes, with no pixel data behind them. A
// stored_size of 0 writes the true length of 54; another value makes the header disagree with the
// file, as 55 does in the off-by-one row.
Bytes bmp(std::int32_t width, std::int32_t height, std::uint32_t stored_size = 0) {
    Bytes b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    put_le(b, 2, stored_size ? stored_size : 54, 4);
    put_le(b, 14, 40, 4);
    put_le(b, 18, static_cast<std::uint32_t>(width), 4);
    // The cast keeps the two's complement bits, so a height of -100 is stored as 9C FF FF FF. A
    // negative height is a legal top-down bitmap, which is why pic.bmp is still expected to be an
    // image.
    put_le(b, 22, static_cast<std::uint32_t>(height), 4);
    return b;
}

// Builds a 30-byte lossless WebP header. Width and height must be at least 1, because the format
// stores each of them minus one.
Bytes webp_lossless(std::uint32_t width, std::uint32_t height, std::uint8_t signature = 0x2F) {
    Bytes b(30, 0);
    std::memcpy(b.data(), "RIFF", 4);
    // The RIFF length leaves out the eight bytes of the tag and the length itself, so a 30-byte
    // file says 22.
    put_le(b, 4, 22, 4);
    std::memcpy(b.data() + 8, "WEBPVP8L", 8);
    b[20] = signature;
    // Both sizes share one little-endian word of 14 bits each, width in the low bits. A 1 by 1
    // picture therefore packs to 0, and 640 by 480 would pack to 639 | 479 << 14.
    put_le(b, 21, (width - 1) | (std::uint64_t{height - 1} << 14), 4);
    return b;
}

// The lossy form puts a three-byte start code behind the three-byte frame tag at offset 20.
// Without start_code those bytes stay zero while the sizes at 26 and 28 are still written, so the
// two variants differ in nothing else.
Bytes webp_lossy(bool start_code) {
    Bytes b(30, 0);
    std::memcpy(b.data(), "RIFF", 4);
    put_le(b, 4, 22, 4);
    std::memcpy(b.data() + 8, "WEBPVP8 ", 8);
    if (start_code) {
        b[23] = 0x9D;
        b[24] = 0x01;
        b[25] = 0x2A;
    }
    put_le(b, 26, 640, 2);
    put_le(b, 28, 480, 2);
    return b;
}

// Joins head, a run of spaces and tail, to place a marker at a chosen distance from the end.
// doc.pdf is 9 + 2000 + 6 = 2015 bytes and ends in its marker; in early-eof.pdf the marker is
// followed by 1100 spaces, which is too far from the end to count.
Bytes with_tail(std::string_view head, std::size_t filler, std::string_view tail) {
    Bytes b(head.begin(), head.end());
    b.insert(b.end(), filler, ' ');
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// Stops after the 13 bytes of signature and screen descriptor, so there are no frames. Sizes are
// little-endian: 320 becomes 40 01.
Bytes gif(std::uint16_t width, std::uint16_t height) {
    Bytes b = images::text("GIF89a");
    b.insert(b.end(), {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
                       static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8), 0, 0, 0});
    return b;
}

// A JPEG with an application segment whose length runs past the end of the file.
Bytes jpeg_with_long_segment() {
    // The length FF F0 is big-endian and means 65520, while the whole array has 15 bytes. Start
    // and end markers are both in place, so the segment length is what has to cause the refusal.
    return Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xF0, 'J', 'F', 'I', 'F', 0, 0, 0, 0xFF, 0xD9};
}

class MediaTypes : public ::testing::Test {
protected:
    // Writes the bytes under the given name and detects from the path. UINT64_MAX means the real
    // length; another size is passed on as a claim, and the comparison with media_type_for_bytes
    // is then skipped, because that call is given only the bytes themselves.
    Result<DetectedMediaType> detect(const std::string& name, const Bytes& bytes, std::uint64_t size = UINT64_MAX) {
        const auto path = folder / name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before detection opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        auto detected = media_type_for_extension(path, size == UINT64_MAX ? bytes.size() : size);
        // Bytes the caller holds are classified as the same bytes on disk are.
        if (size == UINT64_MAX && detected) {
            // EXPECT is needed here: ASSERT returns without a value, which does not compile in a
            // function that returns a Result.
            EXPECT_EQ(media_type_for_bytes(name, bytes), *detected) << name;
        }
        return detected;
    }
    testing::TempDir folder;
};

TEST_F(MediaTypes, TheExtensionProposesAndTheBytesConfirm) {
    const auto as = [](InternetContentKind kind, std::string_view type) { return DetectedMediaType{kind, type}; };
    const DetectedMediaType download = as(InternetContentKind::Download, "application/octet-stream");
    const DetectedMediaType text = as(InternetContentKind::Text, "text/plain; charset=utf-8");
    const DetectedMediaType png = as(InternetContentKind::Image, "image/png");
    // An ftyp box of brand isom. The same bytes are used for movie.mov and clip.m4a, and the
    // extension alone turns them into video or audio.
    const Bytes mp4{0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm'};
    struct Case {
        const char* name;
        Bytes bytes;
        DetectedMediaType expected;
        // The default lets a row leave the size out. Only big.png sets it, claiming 33 MiB for a
        // small picture so that no such file has to be written.
        std::uint64_t size = UINT64_MAX;  // the file's own unless set
    };
    // Several rows sit on either side of a limit. 16384 x 2441 is 39,993,344 pixels and passes,
    // 16384 x 2442 is 40,009,728 and does not; 20000 x 10 has few pixels but is refused for its
    // width. INT32_MIN is its own case because its positive counterpart does not fit in 32 bits.
    const std::vector<Case> cases = {
        {"notes.MD", images::text("# Notes ok"), text},
        {"notes.md", Bytes{'a', 0xFF, 'b'}, download},
        {"notes.txt", Bytes(2 * 1024 * 1024, 'a'), download},
        {"data.json", images::text("{\"a\":1}"), text},
        {"limit.png", images::png(16384, 2441), png},
        {"over.png", images::png(16384, 2442), download},
        {"wide.png", images::png(20000, 10), download},
        {"big.png", images::png(8, 8), download, 33 * 1024 * 1024},
        {"photo.jpg", images::jpeg(640, 480), as(InternetContentKind::Image, "image/jpeg")},
        {"png-named.jpg", images::png(8, 8), download},
        {"no-end.jpeg",
         [] {
             auto b = images::jpeg(64, 64);
             // Overwrites the final byte, so the file no longer closes with the end-of-image
             // marker FF D9.
             b.back() = 0;
             return b;
         }(),
         download},
        {"scan-first.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xDA, 0, 4, 0, 0, 0, 0, 0, 0, 0xFF, 0xD9}, download},
        {"long-segment.jpg", jpeg_with_long_segment(), download},
        {"tiny.jpg", Bytes{0xFF, 0xD8, 0xFF, 0xD9}, download},
        {"anim.gif", gif(320, 200), as(InternetContentKind::Image, "image/gif")},
        {"zero.gif", gif(0, 200), download},
        {"pic.bmp", bmp(100, -100), as(InternetContentKind::Image, "image/bmp")},
        {"off-by-one.bmp", bmp(100, 100, 55), download},
        {"min-height.bmp", bmp(100, INT32_MIN), download},
        {"zero-height.bmp", bmp(100, 0), download},
        {"negative-width.bmp", bmp(-100, 10), download},
        {"ext.webp", images::webp(640, 480), as(InternetContentKind::Image, "image/webp")},
        {"lossless.webp", webp_lossless(1, 1), as(InternetContentKind::Image, "image/webp")},
        {"bad-signature.webp", webp_lossless(1, 1, 0x2E), download},
        {"lossy.webp", webp_lossy(true), as(InternetContentKind::Image, "image/webp")},
        {"no-start-code.webp", webp_lossy(false), download},
        {"doc.pdf", with_tail("%PDF-1.7\n", 2000, "%%EOF\n"), as(InternetContentKind::Pdf, "application/pdf")},
        {"seven.pdf", images::text("%PDF-1."), download},
        {"early-eof.pdf", with_tail("%PDF-1.7\n%%EOF", 1100, ""), download},
        {"song.mp3", images::text("ID3\x03"), as(InternetContentKind::Audio, "audio/mpeg")},
        {"sync.mp3", Bytes{0xFF, 0xFB, 0x90, 0x00}, as(InternetContentKind::Audio, "audio/mpeg")},
        {"noise.mp3", Bytes{0xFF, 0x0F, 0x90, 0x00}, download},
        {"movie.mov", mp4, as(InternetContentKind::Video, "video/mp4")},
        {"clip.m4a", mp4, as(InternetContentKind::Audio, "audio/mp4")},
        {"track.ogg", images::text("OggS"), as(InternetContentKind::Audio, "audio/ogg")},
        {"clip.ogv", images::text("OggS"), as(InternetContentKind::Video, "video/ogg")},
        {"clip.webm", Bytes{0x1A, 0x45, 0xDF, 0xA3, 0x9F}, as(InternetContentKind::Video, "video/webm")},
        {"sound.wav", images::text(std::string_view("RIFF\x24\0\0\0WAVEfmt ", 16)),
         as(InternetContentKind::Audio, "audio/wav")},
        {"sound.flac", images::text("fLaC"), as(InternetContentKind::Audio, "audio/flac")},
        {"archive.zip", images::text("PK\x03\x04"), download},
        {"README", images::text("plain"), download},
    };
    for (const Case& c : cases) {
        const auto detected = detect(c.name, c.bytes, c.size);
        // A download is a successful answer, not an error, so refused content must pass this check
        // too before the result is dereferenced.
        ASSERT_TRUE(detected) << c.name;
        EXPECT_EQ(detected->kind, c.expected.kind) << c.name;
        EXPECT_EQ(detected->media_type, c.expected.media_type) << c.name;
    }
}

// No file is written here. The name without an extension must fail as well, whereas an existing
// README is a download, so a missing file is reported even where no type is proposed.
TEST_F(MediaTypes, AFileThatCannotBeOpenedIsAnErrorWhateverItsName) {
    for (const char* name : {"missing.png", "missing.txt", "missing.jpg", "missing"}) {
        const auto detected = media_type_for_extension(folder / name, 10);
        ASSERT_FALSE(detected) << name;
        EXPECT_EQ(detected.error().kind(), ErrorKind::InvalidWorldPackage);
    }
}

}  // namespace
}  // namespace vantarel::internet
