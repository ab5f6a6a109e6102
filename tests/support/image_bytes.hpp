#pragma once
// Image files built byte by byte: the image checks read only their structure, so a few header bytes
// stand for a picture of any size.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantarel::testing {

using Bytes = std::vector<std::uint8_t>;

namespace images {

inline void put_be32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
inline void put_le(Bytes& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A PNG of the given size; `total` > 0 pads its one data chunk so that the file has exactly that many
// bytes (at least 57).
inline Bytes png(std::uint32_t width, std::uint32_t height, std::size_t total = 0) {
    constexpr std::size_t kFrame = 8 + 25 + 12 + 12;  // signature, IHDR, empty IDAT, IEND
    const std::size_t data = total > kFrame ? total - kFrame : 4;
    Bytes b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    put_be32(b, 13);
    b.insert(b.end(), {'I', 'H', 'D', 'R'});
    put_be32(b, width);
    put_be32(b, height);
    b.insert(b.end(), {8, 6, 0, 0, 0});
    put_be32(b, 0);
    put_be32(b, static_cast<std::uint32_t>(data));
    b.insert(b.end(), {'I', 'D', 'A', 'T'});
    b.resize(b.size() + data, 0);
    put_be32(b, 0);
    put_be32(b, 0);
    b.insert(b.end(), {'I', 'E', 'N', 'D'});
    put_be32(b, 0);
    return b;
}

// A baseline JPEG: start of image, one frame header, end of image.
inline Bytes jpeg(std::uint16_t width, std::uint16_t height) {
    return Bytes{0xFF,
                 0xD8,
                 0xFF,
                 0xC0,
                 0x00,
                 0x0B,
                 8,
                 static_cast<std::uint8_t>(height >> 8),
                 static_cast<std::uint8_t>(height),
                 static_cast<std::uint8_t>(width >> 8),
                 static_cast<std::uint8_t>(width),
                 0x01,
                 0x01,
                 0x11,
                 0x00,
                 0xFF,
                 0xD9};
}

// An extended WebP: its canvas size in the VP8X chunk.
inline Bytes webp(std::uint32_t width, std::uint32_t height) {
    Bytes b{'R', 'I', 'F', 'F'};
    put_le(b, 22, 4);
    b.insert(b.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', 'X'});
    put_le(b, 10, 4);
    put_le(b, 0, 4);
    put_le(b, width - 1, 3);
    put_le(b, height - 1, 3);
    return b;
}

inline Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }
// One copy of the whole buffer: built from the vector's iterators, the unoptimised test code copied it a
// byte at a time (a third of a 64 MiB pictures test under the sanitizers).
inline std::string as_string(const Bytes& b) { return std::string(reinterpret_cast<const char*>(b.data()), b.size()); }

}  // namespace images

}  // namespace vantarel::testing
