/*
 * Decides from a file's own bytes whether it may be shown as wall media, and under which MIME
 * type. The file name only picks a validator; that validator measures the item, opens it without
 * following a final link and reads a bounded header, or the whole text for SVG. A first check
 * enters through validate_local_media_file, while the registry's later checks enter through
 * revalidate_media_content with the MIME type it stored. No state is shared: each validator opens
 * its own descriptor and closes it on return. UnsupportedWallMedia mostly means the wrong or an
 * unreadable format, UnsafeLocalMedia a recognised item that is refused.
 */
#include "native/media_validation.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "error/safe_text.hpp"
#include "storage/posters/posters.hpp"
#include "util/text_case.hpp"
#include "util/unicode.hpp"

namespace vantarel::native {
namespace {

// Reads errno, so it must come directly after the failed system call; another call in between
// could overwrite it.
Unexpected<CoreError> io_failure() { return Unexpected(CoreError::io(IoError::last_os_error())); }

// The extension of the final component, ASCII lower-cased; none without a dot or when not valid UTF-8.
std::optional<std::string> extension_of(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    const std::size_t dot = name.rfind('.');
    // A leading dot marks a hidden file, so ".png" has no extension, while "a.tar.PNG" gives
    // "png". A trailing dot gives an empty extension, which matches no type further down.
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    std::string extension = name.substr(dot + 1);
    if (!util::is_valid_utf8(extension)) return std::nullopt;
    return safe_text::ascii_lower(extension);
}

// A file opened for reading that closes itself.
class OpenFile {
public:
    // Takes ownership of the descriptor; a negative one is held but never closed.
    explicit OpenFile(int fd) : fd_(fd) {}
    // The source is left with -1, so only one of the two destructors closes the descriptor when a
    // file is moved out of a result.
    OpenFile(OpenFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }

    // One read of up to `count` bytes at `offset`; fewer bytes only at the end of the file.
    Expected<std::vector<std::uint8_t>, int> read_at(std::uint64_t offset, std::size_t count) const {
        // pread leaves the file position alone, so reads may come in any order and the method can
        // be const.
        std::vector<std::uint8_t> out(count);
        ssize_t got;
        // A signal that arrives before any byte was read is no failure; the read is simply
        // repeated.
        do {
            got = ::pread(fd_, out.data(), count, static_cast<off_t>(offset));
        } while (got < 0 && errno == EINTR);
        if (got < 0) return Unexpected(errno);
        // Callers use size() as their bounds check: asking for 64 bytes of a 10-byte file gives a
        // vector of 10, and a read at the end gives an empty one, not an error.
        out.resize(static_cast<std::size_t>(got));
        return out;
    }

private:
    int fd_;
};

// What every content check does first: the item itself (a final link not followed) must be a regular
// file whose length lies in [1, max]. Gives that length.
Result<std::uint64_t> check_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
    struct stat st {};
    // lstat reports a link as a link, so the regular-file test below refuses it whatever it points
    // to.
    if (::lstat(path.c_str(), &st) != 0) return io_failure();
    if (!S_ISREG(st.st_mode)) return fail(ErrorKind::UnsafeLocalMedia);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size == 0 || size > max_bytes) return fail(ErrorKind::UnsafeLocalMedia);
    return size;
}

// Opens without following a final link and without blocking on anything that is not a plain file; an
// item swapped for something else since the check is refused as unsafe.
Expected<OpenFile, int> open_for_reading(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return Unexpected(errno);
    // Wrapped before the next check so that every return from here on closes the descriptor. The
    // errno returned below is copied before the destructor's close can change it.
    OpenFile file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return Unexpected(errno);
    // ELOOP is also what open reports for a final link, so open_checked needs one test to
    // recognise both cases.
    if (!S_ISREG(st.st_mode)) return Unexpected(ELOOP);
    return file;
}

// Maps the errno of open_for_reading to the error callers report: ELOOP becomes UnsafeLocalMedia,
// anything else an I/O error.
Result<OpenFile> open_checked(const std::filesystem::path& path) {
    auto file = open_for_reading(path);
    if (!file) {
        if (file.error() == ELOOP) return fail(ErrorKind::UnsafeLocalMedia);
        return Unexpected(CoreError::io(IoError::from_errno(file.error())));
    }
    return std::move(file).value();
}

// The first bytes of a file, read once, for the signature checks.
Result<std::vector<std::uint8_t>> read_signature(const std::filesystem::path& path, std::uint64_t max_bytes) {
    // Only the limit matters here, so the length is dropped. The file may still shrink before the
    // read, which is why callers test the size of what they get.
    VANTAREL_TRY(check_regular_file(path, max_bytes));
    auto file = VANTAREL_TRY(open_checked(path));
    auto head = file.read_at(0, 64);
    if (!head) return Unexpected(CoreError::io(IoError::from_errno(head.error())));
    return std::move(head).value();
}

// The size test comes first, so a short head is a mismatch and never read past its end. An empty
// prefix matches everything, so prefixes that begin with a NUL byte must be passed with an
// explicit length.
bool starts_with(const std::vector<std::uint8_t>& bytes, std::string_view prefix, std::size_t at = 0) {
    return bytes.size() >= at + prefix.size() && std::memcmp(bytes.data() + at, prefix.data(), prefix.size()) == 0;
}

// The marker must stand at offset 0; a PDF with other bytes in front of it is refused.
Result<void> validate_pdf(const std::filesystem::path& path) {
    auto head = VANTAREL_TRY(read_signature(path, kMaxPdfMediaBytes));
    if (!starts_with(head, "%PDF-")) return fail(ErrorKind::UnsupportedWallMedia);
    return {};
}

Result<void> validate_mp4(const std::filesystem::path& path) {
    auto head = VANTAREL_TRY(read_signature(path, kMaxVideoMediaBytes));
    // An MP4 opens with a box: four bytes of length, the type "ftyp", then a four-byte brand,
    // hence 12 bytes. Neither the length nor the brand is looked at.
    if (head.size() < 12 || !starts_with(head, "ftyp", 4)) return fail(ErrorKind::UnsupportedWallMedia);
    return {};
}

Result<void> validate_webm(const std::filesystem::path& path) {
    auto head = VANTAREL_TRY(read_signature(path, kMaxVideoMediaBytes));
    // The EBML header ID, which opens every file of the Matroska family; the document type behind
    // it is not read.
    if (!starts_with(head, "\x1A\x45\xDF\xA3")) return fail(ErrorKind::UnsupportedWallMedia);
    return {};
}

// ---- raster images: the format from the leading bytes, the size from the header ------------------------

enum class RasterFormat { Png, Jpeg, Gif, WebP, Bmp, Ico, Tiff, Other };

// The MIME view points at string literals, so it stays valid after the struct is copied.
struct RasterType {
    RasterFormat format;
    std::string_view mime_type;
};

// Expects the lower-cased form that extension_of gives. It never yields Tiff or Other, so a file
// sniffed as one of those cannot agree with its extension.
std::optional<RasterType> raster_type_for_extension(std::string_view extension) {
    if (extension == "png") return RasterType{RasterFormat::Png, "image/png"};
    if (extension == "jpg" || extension == "jpe" || extension == "jpeg" || extension == "jfif")
        return RasterType{RasterFormat::Jpeg, "image/jpeg"};
    if (extension == "gif") return RasterType{RasterFormat::Gif, "image/gif"};
    if (extension == "webp") return RasterType{RasterFormat::WebP, "image/webp"};
    if (extension == "bmp" || extension == "dib") return RasterType{RasterFormat::Bmp, "image/bmp"};
    if (extension == "ico") return RasterType{RasterFormat::Ico, "image/x-icon"};
    return std::nullopt;
}

// The format that the leading bytes announce, when they announce one.
std::optional<RasterFormat> sniff_raster_format(const std::vector<std::uint8_t>& head) {
    if (starts_with(head, "\x89PNG\r\n\x1A\n")) return RasterFormat::Png;
    if (starts_with(head, "\xFF\xD8\xFF")) return RasterFormat::Jpeg;
    if (starts_with(head, "GIF87a") || starts_with(head, "GIF89a")) return RasterFormat::Gif;
    if (starts_with(head, "RIFF") && starts_with(head, "WEBP", 8)) return RasterFormat::WebP;
    if (starts_with(head, "BM")) return RasterFormat::Bmp;
    // The length is given because the pattern starts with NUL; as a plain literal it would be an
    // empty prefix and match every file.
    if (starts_with(head, std::string_view("\0\0\1\0", 4))) return RasterFormat::Ico;
    if (starts_with(head, std::string_view("II*\0", 4)) || starts_with(head, std::string_view("MM\0*", 4)))
        return RasterFormat::Tiff;
    // Formats recognised only to be turned away: Photoshop data named x.png fails the comparison
    // in validate_raster instead of falling back to its extension.
    if (starts_with(head, "8BPS") || starts_with(head, "qoif") || starts_with(head, "#?RADIANCE") ||
        starts_with(head, std::string_view("\0\0\0\x0C"
                                           "jP  ",
                                           8)))
        return RasterFormat::Other;
    return std::nullopt;
}

// 64-bit sides, so the product of two 32-bit header values cannot overflow.
struct Dimensions {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

// None of these readers checks bounds; the caller must have made sure that the bytes exist. Here
// 01 2C gives 300.
std::uint32_t be16(const std::vector<std::uint8_t>& d, std::size_t at) {
    return (std::uint32_t{d[at]} << 8) | d[at + 1];
}
// Each byte is widened before its shift, since as a plain int a top byte of 0x80 or more would not
// fit after shifting by 24.
std::uint32_t be32(const std::vector<std::uint8_t>& d, std::size_t at) {
    return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) | (std::uint32_t{d[at + 2]} << 8) |
           d[at + 3];
}
std::uint32_t le16(const std::vector<std::uint8_t>& d, std::size_t at) {
    return d[at] | (std::uint32_t{d[at + 1]} << 8);
}
std::uint32_t le24(const std::vector<std::uint8_t>& d, std::size_t at) {
    return d[at] | (std::uint32_t{d[at + 1]} << 8) | (std::uint32_t{d[at + 2]} << 16);
}
std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
    return le24(d, at) | (std::uint32_t{d[at + 3]} << 24);
}

// The signature fills 8 bytes, then come the chunk length (13 for IHDR), its name, the width at 16
// and the height at 20, so 24 bytes are enough. Width bytes 00 00 07 80 give 1920.
std::optional<Dimensions> png_dimensions(const std::vector<std::uint8_t>& d) {
    if (d.size() < 24 || !starts_with(d, "\x89PNG\r\n\x1A\n") || be32(d, 8) != 13 || !starts_with(d, "IHDR", 12))
        return std::nullopt;
    return Dimensions{be32(d, 16), be32(d, 20)};
}

// Takes the logical screen size, little-endian right after the six-byte version mark, not the size
// of a single frame.
std::optional<Dimensions> gif_dimensions(const std::vector<std::uint8_t>& d) {
    if (d.size() < 10 || !(starts_with(d, "GIF87a") || starts_with(d, "GIF89a"))) return std::nullopt;
    return Dimensions{le16(d, 6), le16(d, 8)};
}

std::optional<Dimensions> webp_dimensions(const std::vector<std::uint8_t>& d) {
    // 30 bytes cover the furthest field of all three variants, whose last index is 29. The fourth
    // character of the chunk name, at 15, tells the variants apart.
    if (d.size() < 30 || !starts_with(d, "RIFF") || !starts_with(d, "WEBP", 8) || !starts_with(d, "VP8", 12))
        return std::nullopt;
    switch (d[15]) {
    case ' ':
        // Lossy: a three-byte start code precedes the sizes. Only the low 14 bits are the size;
        // the top two hold a scaling hint.
        if (d[23] != 0x9D || d[24] != 0x01 || d[25] != 0x2A) return std::nullopt;
        return Dimensions{le16(d, 26) & 0x3FFFu, le16(d, 28) & 0x3FFFu};
    case 'L':
        if (d[20] != 0x2F) return std::nullopt;
        // Lossless: two 14-bit fields, each one less than the side, packed from the lowest bit.
        // Bytes 7F C2 77 00 from 21 on give 1 + (127 + 512) = 640 wide and 1 + (3 + 476) = 480
        // high.
        return Dimensions{1u + (d[21] | ((d[22] & 0x3Fu) << 8)),
                          1u + ((d[22] >> 6) | (std::uint32_t{d[23]} << 2) | ((d[24] & 0x0Fu) << 10))};
    // Extended: the canvas sides, each stored less one in 24 bits, so neither can come out as
    // zero.
    case 'X': return Dimensions{1u + le24(d, 24), 1u + le24(d, 27)};
    default: return std::nullopt;
    }
}

std::optional<Dimensions> bmp_dimensions(const std::vector<std::uint8_t>& d) {
    if (d.size() < 26 || !starts_with(d, "BM")) return std::nullopt;
    const std::uint32_t header = le32(d, 14);
    // The old core header has unsigned 16-bit sides; headers of 40 to 124 bytes have signed 32-bit
    // ones.
    if (header == 12) return Dimensions{le16(d, 18), le16(d, 20)};
    if (header < 40 || header > 124) return std::nullopt;
    const auto width = static_cast<std::int32_t>(le32(d, 18));
    const auto height = static_cast<std::int32_t>(le32(d, 22));  // negative: rows top-down
    // INT32_MIN has no positive counterpart in 32 bits, so it must go before the negation below. A
    // height of -1080 becomes 1080.
    if (width < 0 || height == INT32_MIN) return std::nullopt;
    return Dimensions{static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height < 0 ? -height : height)};
}

// The largest image of the icon directory; a size byte of 0 stands for 256.
std::optional<Dimensions> ico_dimensions(const OpenFile& file, const std::vector<std::uint8_t>& head) {
    if (head.size() < 6 || le16(head, 0) != 0 || le16(head, 2) != 1) return std::nullopt;
    const std::uint32_t count = le16(head, 4);
    if (count == 0) return std::nullopt;
    // The directory may run past the 64 bytes already read, so it is fetched from the file: 3
    // entries take 48 bytes from offset 6. The 16-bit count keeps this below 1 MiB.
    auto directory = file.read_at(6, std::size_t{count} * 16);
    if (!directory || directory->size() != std::size_t{count} * 16) return std::nullopt;
    Dimensions best;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t w = (*directory)[i * 16] == 0 ? 256 : (*directory)[i * 16];
        const std::uint64_t h = (*directory)[i * 16 + 1] == 0 ? 256 : (*directory)[i * 16 + 1];
        // Compared by area, with the earlier entry kept on a tie. Since 0 was turned into 256, the
        // first entry always beats the empty start value.
        if (w * h > best.width * best.height) best = Dimensions{w, h};
    }
    return best;
}

// Walks the marker segments up to the first frame header.
std::optional<Dimensions> jpeg_dimensions(const OpenFile& file, std::uint64_t size) {
    // Starts behind the two-byte start marker, which the caller has checked. Each round moves
    // forward by at least one byte, so the walk ends.
    std::uint64_t at = 2;
    while (at + 4 <= size) {
        auto marker = file.read_at(at, 4);
        if (!marker || marker->size() < 2 || (*marker)[0] != 0xFF) return std::nullopt;
        const std::uint8_t code = (*marker)[1];
        if (code == 0xFF) {  // fill byte
            // Moves one byte only, because the second 0xFF may itself begin the real marker.
            ++at;
            continue;
        }
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {  // markers without a length
            at += 2;
            continue;
        }
        // A second start, the end of the image or the start of scan data before any frame header
        // leaves no size to find.
        if (code == 0xD8 || code == 0xD9 || code == 0xDA || marker->size() < 4) return std::nullopt;
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16
        // puts the next marker at 2 + 2 + 16 = 20.
        const std::uint32_t length = be16(*marker, 2);
        if (length < 2) return std::nullopt;
        // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // coding conditions).
        const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (frame) {
            auto header = file.read_at(at + 4, 5);
            if (!header || header->size() < 5 || length < 8) return std::nullopt;
            // After one byte of precision the height comes before the width.
            return Dimensions{be16(*header, 3), be16(*header, 1)};
        }
        at += 2 + length;
    }
    return std::nullopt;
}

Result<std::string> validate_raster(const std::filesystem::path& path) {
    const std::uint64_t size = VANTAREL_TRY(check_regular_file(path, kMaxImageMediaBytes));
    const std::optional<std::string> extension = extension_of(path);
    const std::optional<RasterType> expected = extension ? raster_type_for_extension(*extension) : std::nullopt;
    if (!expected) return fail(ErrorKind::UnsupportedWallMedia);
    // Unlike the other validators, a failed open or read is reported as an unsupported format
    // here, not as an I/O error.
    auto file = open_for_reading(path);
    if (!file) return fail(ErrorKind::UnsupportedWallMedia);
    auto head = file->read_at(0, 64);
    if (!head) return fail(ErrorKind::UnsupportedWallMedia);
    // Leading bytes that name a format win over the extension; the two must agree.
    const RasterFormat format = sniff_raster_format(*head).value_or(expected->format);
    if (format != expected->format) return fail(ErrorKind::UnsupportedWallMedia);

    std::optional<Dimensions> dims;
    switch (format) {
    case RasterFormat::Png: dims = png_dimensions(*head); break;
    // With an unrecognised head the format rests on the extension alone, so the start marker is
    // tested before a walk that assumes it.
    case RasterFormat::Jpeg: dims = starts_with(*head, "\xFF\xD8") ? jpeg_dimensions(*file, size) : std::nullopt; break;
    case RasterFormat::Gif: dims = gif_dimensions(*head); break;
    case RasterFormat::WebP: dims = webp_dimensions(*head); break;
    case RasterFormat::Bmp: dims = bmp_dimensions(*head); break;
    case RasterFormat::Ico: dims = ico_dimensions(*file, *head); break;
    default: break;
    }
    // A header that cannot be read, or one beyond what the reader takes, is not a viewable image.
    if (!dims || dims->width > kMaxImageSide || dims->height > kMaxImageSide)
        return fail(ErrorKind::UnsupportedWallMedia);
    // Both sides may be within their limit while the area is not. Zero or too many pixels count as
    // unsafe, an overlong side above as unsupported.
    if (dims->width == 0 || dims->height == 0 || dims->width * dims->height > kMaxImagePixels)
        return fail(ErrorKind::UnsafeLocalMedia);
    // Taken from the extension, which by now agrees with the format of the content.
    return std::string(expected->mime_type);
}

// ---- SVG ------------------------------------------------------------------------------------------------

Result<std::string> read_svg_text(const std::filesystem::path& path) {
    VANTAREL_TRY(check_regular_file(path, kMaxSvgMediaBytes));
    auto file = VANTAREL_TRY(open_checked(path));
    std::string text;
    std::vector<std::uint8_t> chunk;
    // One byte more than the limit tells a file that grew since it was measured.
    while (text.size() <= kMaxSvgMediaBytes) {
        // Reads at most 1 MiB at a time, continuing at the length gathered so far. The last
        // request shrinks so that the text never exceeds the limit by more than one byte.
        auto got = file.read_at(text.size(), std::min<std::size_t>(1 << 20, kMaxSvgMediaBytes + 1 - text.size()));
        if (!got) return Unexpected(CoreError::io(IoError::from_errno(got.error())));
        if (got->empty()) break;
        text.append(got->begin(), got->end());
    }
    if (text.size() > kMaxSvgMediaBytes) return fail(ErrorKind::UnsafeLocalMedia);
    return text;
}

// A slash separates attributes as well as white space does, so a handler directly after "svg/" is
// found too.
bool is_attribute_lead(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '/' || c == '<';
}
bool is_attribute_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "on" at the start of an attribute name, the rest of the name of letters and hyphens, then "=".
bool has_event_handler_attribute(std::string_view text) {
    // Expects lower-cased text. " onload =" matches, while "button=" does not, since its "on"
    // follows a letter. Tags and quotes are not tracked, so prose such as " one = 1" matches as
    // well.
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        if (text[i] != 'o' || text[i + 1] != 'n') continue;
        if (i > 0 && !is_attribute_lead(text[i - 1])) continue;
        std::size_t j = i + 2;
        while (j < text.size() && (is_ascii_letter(text[j]) || text[j] == '-')) ++j;
        while (j < text.size() && is_attribute_space(text[j])) ++j;
        if (j < text.size() && text[j] == '=') return true;
    }
    return false;
}

// The search resumes at the cut, so a needle formed by joining the text around it can remain; in
// scan_svg_text such a remainder still holds "http:" and is refused. The needle must not be empty,
// or the loop would never end.
void erase_all(std::string& text, std::string_view needle) {
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at))
        text.erase(at, needle.size());
}

bool contains(std::string_view text, std::string_view needle) { return text.find(needle) != std::string_view::npos; }

}  // namespace

Result<void> scan_svg_text(std::string_view text) {
    if (!util::is_valid_utf8(text)) return fail(ErrorKind::UnsupportedWallMedia);
    // Lower-cased once so that the searches below catch any spelling, such as "JavaScript:".
    const std::string lower = util::lowercase_full(text);
    // The two standard namespace declarations are the only addresses an SVG may carry.
    std::string without_namespaces = lower;
    // Only these exact spellings are removed. A declaration with spaces around its equals sign
    // stays, and its address then fails the http test.
    for (std::string_view declaration :
         {R"(xmlns="http://www.w3.org/2000/svg")", R"(xmlns='http://www.w3.org/2000/svg')",
          R"(xmlns:xlink="http://www.w3.org/1999/xlink")", R"(xmlns:xlink='http://www.w3.org/1999/xlink')"})
        erase_all(without_namespaces, declaration);

    const std::size_t root = lower.find("<svg");
    if (root == std::string::npos) return fail(ErrorKind::UnsupportedWallMedia);
    // Leaves room for an XML prolog and comments, but the root tag must begin within the first
    // 4096 bytes of the lower-cased text.
    if (root > 4096) return fail(ErrorKind::UnsafeLocalMedia);
    for (std::string_view refused : {"<!doctype", "<script", "<foreignobject", "javascript:", "file:", "data:"})
        if (contains(lower, refused)) return fail(ErrorKind::UnsafeLocalMedia);
    // Applies to the whole text, so an address in a comment or a caption is refused just like one
    // in a link.
    if (contains(without_namespaces, "http:") || contains(without_namespaces, "https:"))
        return fail(ErrorKind::UnsafeLocalMedia);
    // Addresses that start with two slashes take the scheme of the page and contain no "http:", so
    // they need a test of their own. An import can load a style sheet.
    for (std::string_view refused : {R"(href="//)", "href='//", "url(//", "@import"})
        if (contains(lower, refused)) return fail(ErrorKind::UnsafeLocalMedia);
    if (has_event_handler_attribute(lower)) return fail(ErrorKind::UnsafeLocalMedia);
    return {};
}

Result<MediaDescriptor> validate_local_media_file(const std::filesystem::path& path) {
    if (!path.has_filename()) return fail(ErrorKind::UnsupportedWallMedia);
    // Replaces invalid UTF-8 for the classification only; the file is always opened by its
    // untouched path.
    const std::string name = util::utf8_lossy(path.filename().string());
    MediaDescriptor out;
    out.kind = storage::classify_wall_media_extension(name, true);
    switch (out.kind) {
    case WallMediaKind::Image: out.mime_type = VANTAREL_TRY(validate_raster(path)); break;
    case WallMediaKind::Svg: {
        auto text = VANTAREL_TRY(read_svg_text(path));
        VANTAREL_TRY(scan_svg_text(text));
        out.mime_type = kSvgMimeType;
        break;
    }
    case WallMediaKind::Markdown:
        // The only kind whose content is returned with the descriptor; the others give just a kind
        // and a MIME type.
        out.document = VANTAREL_TRY(read_text_document_file(path));
        out.mime_type = kMarkdownMimeType;
        break;
    case WallMediaKind::Pdf:
        VANTAREL_TRY(validate_pdf(path));
        out.mime_type = kPdfMimeType;
        break;
    case WallMediaKind::Video: {
        const std::optional<std::string> extension = extension_of(path);
        // A missing extension equals neither text and ends in the refusal below, as does any other
        // extension classed as video.
        if (extension == "mp4") {
            VANTAREL_TRY(validate_mp4(path));
            out.mime_type = "video/mp4";
        } else if (extension == "webm") {
            VANTAREL_TRY(validate_webm(path));
            out.mime_type = "video/webm";
        } else {
            return fail(ErrorKind::UnsupportedWallMedia);
        }
        break;
    }
    case WallMediaKind::None: return fail(ErrorKind::UnsupportedWallMedia);
    }
    return out;
}

Result<std::string> validate_pdf_media_file(const std::filesystem::path& path) {
    // Runs the full validation for whatever kind the name suggests, so a broken image gives that
    // validator's error, and a good one is refused by the kind test.
    auto media = VANTAREL_TRY(validate_local_media_file(path));
    if (media.kind != WallMediaKind::Pdf) return fail(ErrorKind::UnsupportedWallMedia);
    return std::move(media.mime_type);
}

// The registry calls this while holding its lock and treats every error as a changed file, so even
// a failed read ends the registration.
Result<void> revalidate_media_content(const std::filesystem::path& path, std::string_view mime_type) {
    if (mime_type == "image/png" || mime_type == "image/gif" || mime_type == "image/bmp" || mime_type == "image/jpeg" ||
        mime_type == "image/webp" || mime_type == "image/x-icon") {
        auto found = VANTAREL_TRY(validate_raster(path));
        // The type found follows from the path's extension, so an entry stored as image/png under
        // a name ending in .jpg fails even when its content is a sound JPEG.
        if (found != mime_type) return fail(ErrorKind::UnsupportedWallMedia);
        return {};
    }
    if (mime_type == kSvgMimeType) {
        auto text = VANTAREL_TRY(read_svg_text(path));
        return scan_svg_text(text);
    }
    if (mime_type == kPdfMimeType) return validate_pdf(path);
    if (mime_type == "video/mp4") return validate_mp4(path);
    if (mime_type == "video/webm") return validate_webm(path);
    // A MIME type without a branch above can never pass.
    return fail(ErrorKind::UnsupportedWallMedia);
}

}  // namespace vantarel::native
