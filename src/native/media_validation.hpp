#pragma once
// Which local files may be shown inside the world, and the checks that prove a file is what its name
// claims. The kind comes from the file name; the content check of each kind reads as little as it can
// (a signature, an image header, at most 16 MiB of an SVG). The same content checks run again on every
// streaming request, so a file that changed after it was prepared stops being served.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "native/text_documents.hpp"
#include "records/commands/wall_poster.hpp"

namespace vantarel::native {

using WallMediaKind = records::SourceMediaKind;

inline constexpr std::uint64_t kMaxImageMediaBytes = 16'777'216;
inline constexpr std::uint64_t kMaxSvgMediaBytes = 16'777'216;
inline constexpr std::uint64_t kMaxPdfMediaBytes = 536'870'912;
inline constexpr std::uint64_t kMaxVideoMediaBytes = 8'589'934'592;
// Header limits of the raster check: a side above this is refused as unreadable, more pixels than
// kMaxImagePixels as unsafe.
inline constexpr std::uint32_t kMaxImageSide = 16'384;
inline constexpr std::uint64_t kMaxImagePixels = 40'000'000;

inline constexpr std::string_view kPdfMimeType = "application/pdf";
inline constexpr std::string_view kSvgMimeType = "image/svg+xml";
inline constexpr std::string_view kMarkdownMimeType = "text/markdown; charset=utf-8";

// What validation found: the kind, the media type given to the file and, for text, the document read.
struct MediaDescriptor {
    WallMediaKind kind = WallMediaKind::None;
    std::string mime_type;
    std::optional<TextDocumentFile> document;
};

// Full check of one file by the rules of the kind its name gives. Refusals: UnsupportedWallMedia (not a
// viewable medium, or content that does not match the name), UnsafeLocalMedia (a link, a directory or
// another non-regular item, a length outside the kind's range, too many pixels, an unsafe SVG), Io; the
// text kind fails as the text-document read does.
Result<MediaDescriptor> validate_local_media_file(const std::filesystem::path& path);

// validate_local_media_file, accepting only a PDF (any other kind is UnsupportedWallMedia); answers the
// media type.
Result<std::string> validate_pdf_media_file(const std::filesystem::path& path);

// The content check that belongs to a registered media type (raster, SVG, PDF, MP4, WebM), as the
// streaming side repeats it; a type without a check is UnsupportedWallMedia.
Result<void> revalidate_media_content(const std::filesystem::path& path, std::string_view mime_type);

// The SVG safety scan over text already read (exposed for tests): refuses scripts, external and
// embedded references, style imports and event-handler attributes.
Result<void> scan_svg_text(std::string_view text);

}  // namespace vantarel::native
