/*
 * Assembles image and video headers as byte strings, using small integer helpers for the byte
 * order, and puts them on disk through three writers. The builders touch no files and check no
 * sizes, so a test can ask for dimensions a validator must refuse. Pixel data is absent or filler,
 * so the results suit header checks and not decoding.
 */
#pragma once
// Small media files for the validation and streaming tests: the leading bytes that name a format and
// carry its size, written to disk on demand.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace vantarel::testing::media {

// Highest byte first: 13 becomes 00 00 00 0D. The braces build the string from characters, so zero
// bytes are kept.
inline std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
// Keeps the low 16 bits, lowest byte first; higher bits are dropped, which le32 relies on.
inline std::string le16(std::uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
inline std::string le32(std::uint32_t v) { return le16(v) + le16(v >> 16); }

// The signature and header chunk of a PNG, then an empty image data chunk and the end chunk.
inline std::string png(std::uint32_t width, std::uint32_t height) {
    std::string out("\x89PNG\r\n\x1A\n", 8);
    // The length 13 counts width, height and the five bytes after them, but not the name or the
    // checksum, which stays zero. The explicit 5 keeps the zero bytes that would otherwise end the
    // literal.
    out += be32(13) + "IHDR" + be32(width) + be32(height) + std::string("\x08\x06\x00\x00\x00", 5) + be32(0);
    out += be32(0) + "IDAT" + be32(0) + be32(0) + "IEND" + be32(0);
    return out;
}

inline std::string jpeg(std::uint32_t width, std::uint32_t height) {
    std::string out("\xFF\xD8", 2);
    out += std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
    // Height comes before width, high byte first: 640 by 480 gives 01 E0 02 80.
    out += std::string("\xFF\xC0\x00\x11\x08", 5) + static_cast<char>(height >> 8) + static_cast<char>(height) +
           static_cast<char>(width >> 8) + static_cast<char>(width) + std::string(12, '\x01');
    out += std::string("\xFF\xD9", 2);
    return out;
}

inline std::string gif(std::uint32_t width, std::uint32_t height) {
    return "GIF89a" + le16(width) + le16(height) + std::string("\x00\x00\x00;", 4);
}

// The sizes must agree: 14 + 40 = 54 bytes of headers, plus 16 filler bytes, makes 70. A negative
// height is stored in two's complement, so -4 becomes FC FF FF FF.
inline std::string bmp(std::int32_t width, std::int32_t height) {
    return "BM" + le32(70) + le32(0) + le32(54) + le32(40) + le32(static_cast<std::uint32_t>(width)) +
           le32(static_cast<std::uint32_t>(height)) + le16(1) + le16(24) + std::string(24, '\0') +
           std::string(16, '\0');
}

inline std::string ico(std::uint8_t width, std::uint8_t height) {
    std::string out = le16(0) + le16(1) + le16(1);
    // The 4 is the length of "data", and 22 is its offset: 6 header bytes plus a 16-byte entry. A
    // stored dimension of 0 means 256 in this format.
    out += std::string{static_cast<char>(width), static_cast<char>(height)} + std::string(6, '\0') + le32(4) + le32(22);
    return out + "data";
}

inline std::string webp_lossless(std::uint32_t width, std::uint32_t height) {
    // Both sizes are stored minus one in 14 bits each, so neither may be 0. For 300 by 200, 299
    // and 199 pack into 2B C1 31 00.
    const std::uint32_t w = width - 1, h = height - 1;
    std::string bits{'\x2F', static_cast<char>(w & 0xFF), static_cast<char>(((w >> 8) & 0x3F) | ((h & 0x3) << 6)),
                     static_cast<char>((h >> 2) & 0xFF), static_cast<char>((h >> 10) & 0x0F)};
    bits += std::string(5, '\0');
    std::string chunk = "VP8L" + le32(static_cast<std::uint32_t>(bits.size())) + bits;
    return "RIFF" + le32(static_cast<std::uint32_t>(4 + chunk.size())) + "WEBP" + chunk;
}

// The box length 24 covers itself, the 8 letters and 12 zeros.
inline std::string mp4() { return be32(24) + "ftypisom" + std::string(12, '\0'); }
inline std::string webm() { return std::string("\x1A\x45\xDF\xA3", 4) + std::string(28, '\0'); }

// Replaces the content of an existing file in place, and returns the path so calls can be nested.
// The stream closes before the caller goes on.
inline std::filesystem::path write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A file of `size` bytes that begins with `head` and is otherwise a hole (no disk space used).
inline std::filesystem::path write_sparse(const std::filesystem::path& path, const std::string& head,
                                          std::uint64_t size) {
    // Pass a size no smaller than the head, or resizing cuts the head off.
    write_file(path, head);
    std::filesystem::resize_file(path, size);
    return path;
}

inline void append(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vantarel::testing::media
