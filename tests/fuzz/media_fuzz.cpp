// Image header sniffing and media validation. The first byte picks the file name's extension, the rest
// is the file, written below a temporary folder of this run. A refusal is one of the documented kinds; a
// file that passes gets the media type of its kind and passes the streaming side's repeated check too.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "native/media_validation.hpp"

using namespace vantarel;

namespace {

constexpr std::string_view kExtensions[] = {"png", "jpg", "jpeg", "gif", "webp", "bmp", "ico",  "svg",
                                            "pdf", "mp4", "webm", "md",  "PNG",  "txt", "tiff", "avif"};

const std::filesystem::path& temporary_root() {
    static const std::filesystem::path root = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantarel-fuzz-media-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) fuzz::finding("no temporary folder");
        std::atexit([] { std::filesystem::remove_all(temporary_root()); });
        return std::filesystem::path(pattern);
    }();
    return root;
}

bool documented_refusal(ErrorKind kind, native::WallMediaKind media) {
    if (kind == ErrorKind::UnsupportedWallMedia || kind == ErrorKind::UnsafeLocalMedia || kind == ErrorKind::Io)
        return true;
    return media == native::WallMediaKind::Markdown &&
           (kind == ErrorKind::UnsupportedTextDocument || kind == ErrorKind::InvalidFile ||
            kind == ErrorKind::TextDocumentTooLarge || kind == ErrorKind::UnsupportedTextEncoding);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view extension = kExtensions[data[0] % std::size(kExtensions)];
    const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::filesystem::path path = temporary_root() / ("medium." + std::string(extension));
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out) fuzz::finding("the medium could not be written");
    }

    auto media = native::validate_local_media_file(path);
    if (media) {
        // Only a text document may be empty.
        fuzz::check(!content.empty() || media->kind == native::WallMediaKind::Markdown, "an empty file passed");
        fuzz::check(!media->mime_type.empty(), "a medium without a media type");
        if (media->kind != native::WallMediaKind::Markdown) {
            auto again = native::revalidate_media_content(path, media->mime_type);
            fuzz::check(again.has_value(), "the streaming check refuses what validation took", media->mime_type);
        }
        if (media->kind == native::WallMediaKind::Svg)
            fuzz::check(native::scan_svg_text(content).has_value(), "an SVG passed without its scan");
    } else {
        fuzz::check(documented_refusal(media.error().kind(), native::WallMediaKind::Markdown),
                    "an undocumented refusal", media.error().name());
    }
    // The scan on its own refuses with the two media kinds only.
    if (auto scanned = native::scan_svg_text(content); !scanned)
        fuzz::check(scanned.error().kind() == ErrorKind::UnsupportedWallMedia ||
                        scanned.error().kind() == ErrorKind::UnsafeLocalMedia,
                    "an SVG scan with another refusal", scanned.error().name());
    std::filesystem::remove(path);
    return 0;
}
