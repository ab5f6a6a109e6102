#pragma once
// Builds ZIP archives byte by byte, so that a test can make the damaged and hostile archives no ZIP
// library would write: names with NUL or "..", wrong sizes or checksums, link modes, encryption flags,
// truncated files, and ZIP64 end records for more than 65,535 entries.

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantarel::testing {

struct RawZipEntry {
    explicit RawZipEntry(std::string stored_name = {}, std::string content = {}, bool deflated = false)
        : name(std::move(stored_name)), data(std::move(content)), deflate(deflated) {}

    std::string name;  // the stored bytes, taken as they are
    std::string data;  // the uncompressed content
    bool deflate = false;
    std::optional<std::uint32_t> declared_size;  // the size the headers state, when not the data's
    std::optional<std::uint32_t> crc;            // the checksum the headers state, when not the data's
    std::uint32_t unix_mode = 0;                 // goes to the upper half of the external attributes
    std::uint16_t flags = 0;                     // general purpose bits (1: encrypted, 0x800: UTF-8)
};

class RawZipWriter {
public:
    RawZipWriter& add(RawZipEntry entry) {
        entries_.push_back(std::move(entry));
        return *this;
    }
    RawZipWriter& file(std::string name, std::string data = {}) {
        return add(RawZipEntry(std::move(name), std::move(data)));
    }
    RawZipWriter& folder(std::string name) { return add(RawZipEntry(std::move(name))); }
    // Deflated data of `size` zero bytes, compressed as it is made (nothing of that size is held).
    RawZipWriter& zeros(std::string name, std::uint64_t size) {
        RawZipEntry entry(std::move(name));
        entry.deflate = true;
        zero_sizes_.emplace_back(entries_.size(), size);
        entries_.push_back(std::move(entry));
        return *this;
    }

    std::string bytes() const {
        std::string out;
        std::string directory;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const RawZipEntry& entry = entries_[i];
            std::uint64_t size = entry.data.size();
            std::uint32_t crc = static_cast<std::uint32_t>(
                ::crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())));
            std::string stored;
            if (const auto zero = zero_size(i)) {
                size = *zero;
                stored = deflate_zeros(*zero, crc);
            } else {
                stored = entry.deflate ? deflate(entry.data) : entry.data;
            }
            const std::uint32_t declared = entry.declared_size.value_or(static_cast<std::uint32_t>(size));
            if (entry.crc) crc = *entry.crc;
            const std::uint16_t method = entry.deflate ? 8 : 0;
            const std::uint64_t offset = out.size();

            put32(out, 0x04034b50);
            put16(out, 20);
            put16(out, entry.flags);
            put16(out, method);
            put16(out, 0);
            put16(out, 0x21);
            put32(out, crc);
            put32(out, static_cast<std::uint32_t>(stored.size()));
            put32(out, declared);
            put16(out, static_cast<std::uint16_t>(entry.name.size()));
            put16(out, 0);
            out += entry.name;
            out += stored;

            put32(directory, 0x02014b50);
            put16(directory, (3 << 8) | 20);
            put16(directory, 20);
            put16(directory, entry.flags);
            put16(directory, method);
            put16(directory, 0);
            put16(directory, 0x21);
            put32(directory, crc);
            put32(directory, static_cast<std::uint32_t>(stored.size()));
            put32(directory, declared);
            put16(directory, static_cast<std::uint16_t>(entry.name.size()));
            put16(directory, 0);
            put16(directory, 0);
            put16(directory, 0);
            put16(directory, 0);
            put32(directory, entry.unix_mode << 16);
            put32(directory, static_cast<std::uint32_t>(offset));
            directory += entry.name;
        }
        const std::uint64_t directory_offset = out.size();
        out += directory;
        const std::uint64_t count = entries_.size();
        const bool zip64 = count > 0xFFFF;
        if (zip64) {
            const std::uint64_t record_offset = out.size();
            put32(out, 0x06064b50);
            put64(out, 44);
            put16(out, (3 << 8) | 45);
            put16(out, 45);
            put32(out, 0);
            put32(out, 0);
            put64(out, count);
            put64(out, count);
            put64(out, directory.size());
            put64(out, directory_offset);
            put32(out, 0x07064b50);
            put32(out, 0);
            put64(out, record_offset);
            put32(out, 1);
        }
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        put16(out, zip64 ? 0xFFFF : static_cast<std::uint16_t>(count));
        put16(out, zip64 ? 0xFFFF : static_cast<std::uint16_t>(count));
        put32(out, static_cast<std::uint32_t>(directory.size()));
        put32(out, static_cast<std::uint32_t>(directory_offset));
        put16(out, 0);
        return out;
    }

    void write(const std::filesystem::path& path, std::size_t keep = std::string::npos) const {
        const std::string all = bytes();
        std::ofstream(path, std::ios::binary)
            .write(all.data(), static_cast<std::streamsize>(std::min(keep, all.size())));
    }

private:
    static void put16(std::string& out, std::uint64_t v) {
        for (int i = 0; i < 2; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    static void put32(std::string& out, std::uint64_t v) {
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    static void put64(std::string& out, std::uint64_t v) {
        for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }

    std::optional<std::uint64_t> zero_size(std::size_t index) const {
        for (const auto& [at, size] : zero_sizes_)
            if (at == index) return size;
        return std::nullopt;
    }

    static std::string deflate(const std::string& data) {
        std::string out;
        z_stream z{};
        deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        drain(z, out, Z_FINISH);
        deflateEnd(&z);
        return out;
    }

    static std::string deflate_zeros(std::uint64_t size, std::uint32_t& crc) {
        std::string out;
        const std::string block(1 << 20, '\0');
        z_stream z{};
        deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        crc = 0;
        for (std::uint64_t left = size; left > 0;) {
            const auto n = static_cast<uInt>(std::min<std::uint64_t>(left, block.size()));
            crc = static_cast<std::uint32_t>(::crc32(crc, reinterpret_cast<const Bytef*>(block.data()), n));
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
            z.avail_in = n;
            left -= n;
            drain(z, out, left == 0 ? Z_FINISH : Z_NO_FLUSH);
        }
        if (size == 0) drain(z, out, Z_FINISH);
        deflateEnd(&z);
        return out;
    }

    static void drain(z_stream& z, std::string& out, int flush) {
        char buffer[65536];
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            if (::deflate(&z, flush) == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
            out.append(buffer, sizeof buffer - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
    }

    std::vector<RawZipEntry> entries_;
    std::vector<std::pair<std::size_t, std::uint64_t>> zero_sizes_;
};

}  // namespace vantarel::testing
