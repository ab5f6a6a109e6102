/*
 * Decides how a file from the internet is presented by testing the type its name suggests against
 * its content. The two media_type functions wrap their bytes in a Content and pass it to classify,
 * which tries text first, then reads up to 64 header bytes and picks one check by the extension.
 * The JPEG and PDF checks go back to the Content for more bytes, while the others see only the
 * header. A failed check yields kDownload; errors come from failed opens and reads. Size limits
 * use the size handed in, not one measured here.
 */
#include "internet/media_types.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "util/unicode.hpp"

namespace vantarel::internet {
namespace {

using records::InternetContentKind;

constexpr DetectedMediaType kDownload{InternetContentKind::Download, "application/octet-stream"};

// All arithmetic in 64 bits, so no stored field can overflow a product or a sum.
std::uint64_t be16(Header h, std::size_t at) { return (std::uint64_t{h[at]} << 8) | h[at + 1]; }
// These readers do not check bounds, so a caller first makes sure that h reaches the last byte
// read.
std::uint64_t be32(Header h, std::size_t at) { return (be16(h, at) << 16) | be16(h, at + 2); }
std::uint64_t le16(Header h, std::size_t at) { return std::uint64_t{h[at]} | (std::uint64_t{h[at + 1]} << 8); }
std::uint64_t le24(Header h, std::size_t at) { return le16(h, at) | (std::uint64_t{h[at + 2]} << 16); }
std::uint64_t le32(Header h, std::size_t at) { return le16(h, at) | (le16(h, at + 2) << 16); }
std::int64_t le32_signed(Header h, std::size_t at) {
    return static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(le32(h, at))));
}

bool has(Header h, std::size_t at, std::string_view bytes) {
    return h.size() >= at + bytes.size() && std::memcmp(h.data() + at, bytes.data(), bytes.size()) == 0;
}

// The side limits come first and keep the product small: at most 16384 x 16384 = 268435456. The
// pixel limit then cuts further, so 8000 x 5000 = 40000000 passes and 8001 x 5000 fails.
bool plausible(std::uint64_t width, std::uint64_t height) {
    return width >= 1 && width <= kMaxImageSide && height >= 1 && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

// The bytes a classification reads: a file on disk or bytes in memory. `size` is what the caller says;
// the reads find the real end, as a file read would.
class Content {
public:
    virtual ~Content() = default;
    // Up to `count` bytes at `offset`; fewer only at the end. False when the read fails.
    virtual bool read_at(std::uint64_t offset, std::uint8_t* into, std::size_t count, std::size_t& got) = 0;
    // Exactly `count` bytes that end where the content ends. False when it is shorter or the read fails.
    virtual bool read_tail(std::uint8_t* into, std::size_t count) = 0;
};

// Owns the descriptor and closes it once; copying is deleted because two copies would close the
// same descriptor. A failed open leaves fd_ negative, so the user asks is_open before reading.
class FileContent final : public Content {
public:
    explicit FileContent(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~FileContent() override {
        if (fd_ >= 0) ::close(fd_);
    }
    FileContent(const FileContent&) = delete;
    FileContent& operator=(const FileContent&) = delete;
    bool is_open() const { return fd_ >= 0; }

    bool read_at(std::uint64_t offset, std::uint8_t* into, std::size_t count, std::size_t& got) override {
        got = 0;
        // pread may return fewer bytes than asked, so the loop goes on until count is reached or 0
        // marks the end of the file. It takes its own offset and ignores the file position that
        // lseek moves in read_tail.
        while (got < count) {
            const ssize_t n = ::pread(fd_, into + got, count - got, static_cast<off_t>(offset + got));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }
    bool read_tail(std::uint8_t* into, std::size_t count) override {
        // The end is taken from the open file, not from the caller's size. If the file shrinks
        // before the read, got falls short and the result is false.
        const off_t end = ::lseek(fd_, 0, SEEK_END);
        if (end < 0 || static_cast<std::uint64_t>(end) < count) return false;
        std::size_t got = 0;
        return read_at(static_cast<std::uint64_t>(end) - count, into, count, got) && got == count;
    }

private:
    int fd_;
};

class MemoryContent final : public Content {
public:
    explicit MemoryContent(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool read_at(std::uint64_t offset, std::uint8_t* into, std::size_t count, std::size_t& got) override {
        got = offset >= bytes_.size()
                  ? 0
                  : static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes_.size() - offset));
        if (got > 0) std::memcpy(into, bytes_.data() + offset, got);
        return true;
    }
    bool read_tail(std::uint8_t* into, std::size_t count) override {
        if (bytes_.size() < count) return false;
        if (count > 0) std::memcpy(into, bytes_.data() + (bytes_.size() - count), count);
        return true;
    }

private:
    // A view only: the caller's bytes must outlive this object.
    std::span<const std::uint8_t> bytes_;
};

bool read_exact(Content& content, std::uint64_t offset, std::uint8_t* into, std::size_t count) {
    std::size_t got = 0;
    return content.read_at(offset, into, count, got) && got == count;
}

// "Photo.PNG" gives "png", and so does a file named just ".png", because the whole file name is
// searched for its last dot. With no dot, or with bytes after it that are not UTF-8, the extension
// is empty, which classify turns into a download.
std::string lower_extension(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string extension = name.substr(dot + 1);
    if (!util::is_valid_utf8(extension)) return {};
    for (char& c : extension) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return extension;
}

bool has_ftyp(Header h) { return h.size() >= 12 && has(h, 4, "ftyp"); }

Result<bool> check_jpeg(Content& content, std::uint64_t size) {
    if (size <= 12) return false;
    std::array<std::uint8_t, 2> pair{};
    if (!read_exact(content, 0, pair.data(), 2)) return fail(ErrorKind::InvalidWorldPackage);
    if (pair[0] != 0xFF || pair[1] != 0xD8) return false;
    if (!content.read_tail(pair.data(), 2)) return fail(ErrorKind::InvalidWorldPackage);
    if (pair[0] != 0xFF || pair[1] != 0xD9) return false;

    // The segment walk. Reads are buffered; a skip past the end makes the next read fail, which ends
    // the walk, so every step either consumes bytes or ends it.
    class Reader {
    public:
        explicit Reader(Content& content) : content_(content) {}
        bool byte(std::uint8_t& out) {
            // offset_ is the content position of the next byte to hand out. When the buffer is
            // empty it is also where the next read must start, so byte and skip keep it in step
            // with at_.
            if (at_ == end_) {
                std::size_t got = 0;
                if (!content_.read_at(offset_, buffer_.data(), buffer_.size(), got) || got == 0) return false;
                at_ = 0;
                end_ = got;
            }
            out = buffer_[at_++];
            ++offset_;
            return true;
        }
        bool bytes(std::uint8_t* out, std::size_t count) {
            for (std::size_t i = 0; i < count; ++i)
                if (!byte(out[i])) return false;
            return true;
        }
        void skip(std::uint64_t count) {
            const std::uint64_t buffered = end_ - at_;
            if (count <= buffered) {
                at_ += static_cast<std::size_t>(count);
            } else {
                // A skip beyond the buffer drops it, and the next byte() reads at the new offset,
                // so a long segment is passed without reading all of it.
                at_ = end_ = 0;
            }
            offset_ += count;
        }

    private:
        Content& content_;
        std::array<std::uint8_t, 4096> buffer_{};
        std::size_t at_ = 0, end_ = 0;
        std::uint64_t offset_ = 2;
    };
    Reader reader(content);
    std::uint8_t byte = 0;
    for (;;) {
        do {
            if (!reader.byte(byte)) return false;
        } while (byte != 0xFF);
        do {
            if (!reader.byte(byte)) return false;
        } while (byte == 0xFF);
        const std::uint8_t marker = byte;
        if (marker == 0xD9 || marker == 0xDA) return false;  // no frame header before the image data
        // These markers stand alone and have no length field; reading one would misinterpret the
        // bytes that follow.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
        if (!reader.bytes(pair.data(), 2)) return false;
        const std::uint64_t length = be16(pair, 0);
        if (length < 2) return false;
        // 0xC4, 0xC8 and 0xCC lie in the frame range but do not start a frame, so they are skipped
        // like other segments.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // The length counts its own two bytes. Up to the component count a frame header needs
            // 2 + 1 + 2 + 2 + 1 = 8. head holds precision, height and width, so the height is at 1
            // and the width at 3.
            if (length < 8) return false;
            std::array<std::uint8_t, 5> head{};
            if (!reader.bytes(head.data(), head.size())) return false;
            return plausible(be16(head, 3), be16(head, 1));
        }
        reader.skip(length - 2);
    }
}

Result<bool> check_pdf(Content& content, Header h, std::uint64_t size) {
    if (h.size() < 5 || !has(h, 0, "%PDF-") || size < 8) return false;
    // Searches the last 1024 bytes, or the whole of a smaller file, so line ends or other bytes
    // after %%EOF are accepted. Content shorter than that tail is a read failure.
    const std::uint64_t tail = std::min<std::uint64_t>(size, 1024);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(tail));
    if (!content.read_tail(bytes.data(), bytes.size())) return fail(ErrorKind::InvalidWorldPackage);
    constexpr std::string_view kEnd = "%%EOF";
    return std::search(bytes.begin(), bytes.end(), kEnd.begin(), kEnd.end()) != bytes.end();
}

Result<DetectedMediaType> classify(const std::filesystem::path& path, std::uint64_t size, Content& content) {
    const std::string extension = lower_extension(path);
    const bool text = extension == "md" || extension == "markdown" || extension == "txt" || extension == "csv" ||
                      extension == "log" || extension == "json";
    // Text that is too large or not UTF-8 falls through; no later case names these extensions, so
    // it ends as a download.
    if (text && size <= kMaxTextBytes) {
        std::string bytes(static_cast<std::size_t>(size), '\0');
        std::size_t got = 0;
        if (!content.read_at(0, reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size(), got))
            return fail(ErrorKind::InvalidWorldPackage);
        // The file may be shorter than size; without the resize the unread zero bytes would be
        // tested as text.
        bytes.resize(got);
        if (util::is_valid_utf8(bytes))
            return DetectedMediaType{InternetContentKind::Text, "text/plain; charset=utf-8"};
    }

    std::array<std::uint8_t, 64> buffer{};
    std::size_t got = 0;
    if (!content.read_at(0, buffer.data(), buffer.size(), got)) return fail(ErrorKind::InvalidWorldPackage);
    // The span covers only the bytes read, so a short file fails the length tests below rather
    // than showing the zeros of the buffer.
    const Header h(buffer.data(), got);
    const bool small_image = size <= kMaxImageBytes;
    const auto result = [](bool passed, InternetContentKind kind, std::string_view type) {
        return passed ? DetectedMediaType{kind, type} : kDownload;
    };

    if (extension == "png")
        return result(small_image && check_png_header(h, size), InternetContentKind::Image, "image/png");
    if (extension == "jpg" || extension == "jpeg") {
        if (!small_image) return kDownload;
        const bool jpeg = VANTAREL_TRY(check_jpeg(content, size));
        return result(jpeg, InternetContentKind::Image, "image/jpeg");
    }
    if (extension == "gif") return result(small_image && check_gif_header(h), InternetContentKind::Image, "image/gif");
    if (extension == "bmp")
        return result(small_image && check_bmp_header(h, size), InternetContentKind::Image, "image/bmp");
    if (extension == "webp")
        return result(small_image && check_webp_header(h, size), InternetContentKind::Image, "image/webp");
    if (extension == "pdf") {
        const bool pdf = VANTAREL_TRY(check_pdf(content, h, size));
        return result(pdf, InternetContentKind::Pdf, "application/pdf");
    }
    if (extension == "mp4" || extension == "m4v" || extension == "mov")
        return result(has_ftyp(h), InternetContentKind::Video, "video/mp4");
    if (extension == "webm") return result(has(h, 0, "\x1A\x45\xDF\xA3"), InternetContentKind::Video, "video/webm");
    if (extension == "ogv") return result(has(h, 0, "OggS"), InternetContentKind::Video, "video/ogg");
    if (extension == "mp3") return result(check_mp3_header(h), InternetContentKind::Audio, "audio/mpeg");
    if (extension == "m4a") return result(has_ftyp(h), InternetContentKind::Audio, "audio/mp4");
    if (extension == "wav")
        return result(h.size() >= 12 && has(h, 0, "RIFF") && has(h, 8, "WAVE"), InternetContentKind::Audio,
                      "audio/wav");
    if (extension == "ogg" || extension == "oga")
        return result(has(h, 0, "OggS"), InternetContentKind::Audio, "audio/ogg");
    if (extension == "flac") return result(has(h, 0, "fLaC"), InternetContentKind::Audio, "audio/flac");
    return kDownload;
}

}  // namespace

bool check_png_header(Header h, std::uint64_t size) {
    static constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // Signature 8, chunk length 4, type 4, data 13 and checksum 4 make 33 bytes. The checksum
    // itself is not verified.
    if (h.size() < 33 || size < 33) return false;
    if (!std::equal(kSignature.begin(), kSignature.end(), h.begin())) return false;
    if (be32(h, 8) != 13 || !has(h, 12, "IHDR")) return false;
    return plausible(be32(h, 16), be32(h, 20));
}

bool check_gif_header(Header h) {
    if (h.size() < 13 || !(has(h, 0, "GIF87a") || has(h, 0, "GIF89a"))) return false;
    return plausible(le16(h, 6), le16(h, 8));
}

bool check_bmp_header(Header h, std::uint64_t size) {
    if (h.size() < 30 || !has(h, 0, "BM")) return false;
    // The stored file size must match exactly. An info header under 40 bytes is refused, such as
    // the 12-byte one, which keeps its sides in 16 bits.
    if (le32(h, 2) != size || le32(h, 14) < 40) return false;
    const std::int64_t width = le32_signed(h, 18);
    const std::int64_t height = le32_signed(h, 22);
    if (width <= 0 || height == 0) return false;
    // A negative height is a top-down image; its magnitude counts (also for -2^31, in 64 bits).
    return plausible(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height < 0 ? -height : height));
}

bool check_webp_header(Header h, std::uint64_t size) {
    if (h.size() < 30 || !has(h, 0, "RIFF") || !has(h, 8, "WEBP")) return false;
    // The RIFF length leaves out the first 8 bytes, so a file of 1000 bytes stores 992. The fourth
    // letter of the chunk name, at 15, then selects the layout.
    if (le32(h, 4) + 8 != size || !has(h, 12, "VP8")) return false;
    std::uint64_t width = 0, height = 0;
    switch (h[15]) {
    case ' ':
        if (h[23] != 0x9D || h[24] != 0x01 || h[25] != 0x2A) return false;
        // The low 14 bits are the side; the top two hold a scaling hint.
        width = le16(h, 26) & 0x3FFF;
        height = le16(h, 28) & 0x3FFF;
        break;
    case 'L': {
        if (h[20] != 0x2F) return false;
        // Both sides are packed as 14-bit values minus one: bits 0 to 13 hold 799 for a width of
        // 800, and bits 14 to 27 hold the height.
        const std::uint64_t bits = le32(h, 21);
        width = 1 + (bits & 0x3FFF);
        height = 1 + ((bits >> 14) & 0x3FFF);
        break;
    }
    case 'X':
        width = 1 + le24(h, 24);
        height = 1 + le24(h, 27);
        break;
    default: return false;
    }
    return plausible(width, height);
}

bool check_mp3_header(Header h) {
    if (has(h, 0, "ID3")) return true;
    // A frame starts with eleven set bits: all of the first byte and the top three of the second,
    // hence 0xE0.
    return h.size() >= 2 && h[0] == 0xFF && h[1] >= 0xE0;
}

Result<DetectedMediaType> media_type_for_extension(const std::filesystem::path& path, std::uint64_t size) {
    FileContent content(path);
    if (!content.is_open()) return fail(ErrorKind::InvalidWorldPackage);
    return classify(path, size, content);
}

DetectedMediaType media_type_for_bytes(const std::filesystem::path& name, std::span<const std::uint8_t> bytes) {
    MemoryContent content(bytes);
    // Reads from memory cannot fail.
    return classify(name, bytes.size(), content).value_or(kDownload);
}

}  // namespace vantarel::internet
