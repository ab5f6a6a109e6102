/*
 * Checks which local files are accepted as media, under which type, and with which error the
 * others are refused. Most cases sit in two tables: one writes named content to a temporary folder
 * and validates the file, the other passes text straight to the SVG scan without touching the
 * disk. Single tests cover what a table row cannot express, such as links, pipes, very large files
 * and the order of checks in the PDF-only validator.
 */
#include "native/media_validation.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "media_fixtures.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::native {
namespace {

namespace media = testing::media;

// Set exactly one of the two optional fields. The test reads `refused` without checking it
// whenever `mime_type` is empty. The name matters as much as the content, since its extension
// takes part in the decision.
struct FileCase {
    std::string name;
    std::string content;
    std::optional<std::string> mime_type;  // accepted with this type
    std::optional<ErrorKind> refused;      // or refused with this kind
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class ValidatedFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(ValidatedFile, KindAndContentDecide) {
    testing::TempDir dir;
    const FileCase& c = GetParam();
    auto result = validate_local_media_file(media::write_file(dir / c.name, c.content));
    if (c.mime_type) {
        ASSERT_TRUE(result) << result.error().debug_form();
        EXPECT_EQ(result->mime_type, *c.mime_type);
    } else {
        // The streamed type is read only when the assertion fails, which is just when the result
        // holds a value.
        ASSERT_FALSE(result) << result->mime_type;
        EXPECT_EQ(result.error().kind(), *c.refused);
    }
}

// Name and content must agree: a JPEG named .png is refused, and so is an MP4 named .webm.
// Capitals in the extension do not matter. The kind of refusal differs by cause: 20000 by 10 is
// just 200,000 pixels but too wide, giving UnsupportedWallMedia, while 8000 by 6000 passes on each
// side and fails on its 48,000,000 pixels with UnsafeLocalMedia. An empty PDF is unsafe, but one
// that stops a byte short of "%PDF-" is unsupported. Source code and a name without extension
// count as text.
INSTANTIATE_TEST_SUITE_P(
    Files, ValidatedFile,
    ::testing::Values(FileCase{"upper.PDF", "%PDF-1.7\n", "application/pdf", {}},
                      FileCase{"bare.pdf", "%PDF-", "application/pdf", {}},
                      FileCase{"short.pdf", "%PDF", {}, ErrorKind::UnsupportedWallMedia},
                      FileCase{"space.pdf", "%PDF 1.7", {}, ErrorKind::UnsupportedWallMedia},
                      FileCase{"empty.pdf", "", {}, ErrorKind::UnsafeLocalMedia},
                      FileCase{"photo.png", media::png(2, 3), "image/png", {}},
                      FileCase{"photo.JPG", media::jpeg(640, 480), "image/jpeg", {}},
                      FileCase{"photo.jfif", media::jpeg(1, 1), "image/jpeg", {}},
                      FileCase{"anim.gif", media::gif(10, 10), "image/gif", {}},
                      FileCase{"paint.bmp", media::bmp(4, -4), "image/bmp", {}},
                      FileCase{"paint.dib", media::bmp(4, 4), "image/bmp", {}},
                      FileCase{"icon.ico", media::ico(0, 0), "image/x-icon", {}},
                      FileCase{"pic.webp", media::webp_lossless(300, 200), "image/webp", {}},
                      FileCase{"jpeg-named.png", media::jpeg(10, 10), {}, ErrorKind::UnsupportedWallMedia},
                      FileCase{"too-wide.png", media::png(20000, 10), {}, ErrorKind::UnsupportedWallMedia},
                      FileCase{"too-many.png", media::png(8000, 6000), {}, ErrorKind::UnsafeLocalMedia},
                      FileCase{"flat.png", media::png(0, 10), {}, ErrorKind::UnsafeLocalMedia},
                      FileCase{"noise.png", "not an image at all", {}, ErrorKind::UnsupportedWallMedia},
                      FileCase{"clip.mp4", media::mp4(), "video/mp4", {}},
                      FileCase{"clip.MP4", "no box here at all", {}, ErrorKind::UnsupportedWallMedia},
                      FileCase{"clip.webm", media::webm(), "video/webm", {}},
                      FileCase{"mp4-named.webm", media::mp4(), {}, ErrorKind::UnsupportedWallMedia},
                      FileCase{
                          "plan.svg", R"(<svg xmlns="http://www.w3.org/2000/svg"><rect/></svg>)", "image/svg+xml", {}},
                      FileCase{"notes.md", "# Notes\n", "text/markdown; charset=utf-8", {}},
                      FileCase{"main.rs", "fn main() {}\n", "text/markdown; charset=utf-8", {}},
                      FileCase{"README", "plain\n", "text/markdown; charset=utf-8", {}},
                      FileCase{"archive.zip", "PK\x03\x04", {}, ErrorKind::UnsupportedWallMedia}));

// The document is carried with its line ends normalised, so each CR LF pair arrives as a single
// LF.
TEST(MediaValidation, TextKindCarriesTheDocument) {
    testing::TempDir dir;
    auto result = validate_local_media_file(media::write_file(dir / "notes.md", "line one\r\nline two\r\n"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, WallMediaKind::Markdown);
    ASSERT_TRUE(result->document);
    EXPECT_EQ(result->document->content, "line one\nline two\n");
}

// The names all end in .pdf and the link points to a valid PDF, so the refusal comes from the type
// of file and not from the extension or content.
TEST(MediaValidation, OnlyRegularFilesAreMedia) {
    testing::TempDir dir;
    const auto target = media::write_file(dir / "real.pdf", "%PDF-1.4");
    std::filesystem::create_symlink(target, dir / "link.pdf");
    std::filesystem::create_directory(dir / "folder.pdf");
    ::mkfifo((dir / "pipe.pdf").c_str(), 0600);
    // Opening a pipe for reading normally blocks until a writer appears, so a validator that
    // opened it that way before checking its type would hang this test.
    for (const char* name : {"link.pdf", "folder.pdf", "pipe.pdf"}) {
        auto result = validate_local_media_file(dir / name);
        ASSERT_FALSE(result) << name;
        EXPECT_EQ(result.error().kind(), ErrorKind::UnsafeLocalMedia) << name;
    }
    auto missing = validate_local_media_file(dir / "missing.pdf");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
}

// A file of exactly kMaxPdfMediaBytes passes and one byte more is refused. Both are sparse, so
// they need hardly any disk space.
TEST(MediaValidation, PdfLengthLimitIsInclusive) {
    testing::TempDir dir;
    EXPECT_TRUE(validate_pdf_media_file(media::write_sparse(dir / "max.pdf", "%PDF-1.7", kMaxPdfMediaBytes)));
    auto over = validate_pdf_media_file(media::write_sparse(dir / "over.pdf", "%PDF-1.7", kMaxPdfMediaBytes + 1));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind(), ErrorKind::UnsafeLocalMedia);
}

// The PNG is valid in itself, so its refusal comes from the PDF-only rule. The text file is
// 2,097,152 bytes long and reports its size as the problem, not its kind.
TEST(MediaValidation, PdfOnlyRefusesOtherKindsAfterTheirOwnCheck) {
    testing::TempDir dir;
    auto image = validate_pdf_media_file(media::write_file(dir / "photo.png", media::png(2, 2)));
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error().kind(), ErrorKind::UnsupportedWallMedia);
    // A text name is read as text first, so its own refusal comes through.
    auto large = validate_pdf_media_file(media::write_sparse(dir / "big.txt", "x", 2 * 1024 * 1024));
    ASSERT_FALSE(large);
    EXPECT_EQ(large.error().kind(), ErrorKind::TextDocumentTooLarge);
}

// `label` only identifies the case in test output; the scan sees `text` alone.
struct SvgCase {
    std::string label;
    std::string text;
    std::optional<ErrorKind> refused;  // none: accepted
};

void PrintTo(const SvgCase& c, std::ostream* os) { *os << c.label; }

class SvgScan : public ::testing::TestWithParam<SvgCase> {};

TEST_P(SvgScan, RefusesActiveAndExternalContent) {
    const SvgCase& c = GetParam();
    auto result = scan_svg_text(c.text);
    if (!c.refused) {
        EXPECT_TRUE(result) << result.error().debug_form();
    } else {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), *c.refused);
    }
}

// Both declarations contain a full web address, and the first case below is accepted with them, so
// naming a namespace does not count as an external reference.
const std::string kNs = R"(xmlns="http://www.w3.org/2000/svg")";
const std::string kXlink = R"(xmlns:xlink='http://www.w3.org/1999/xlink')";

// Rows come in near pairs that mark the borders. `data-on` is accepted while `on-foo` is refused,
// though a line break and not a space precedes it; ONLOAD is caught in capitals and with a space
// before the equals sign. A link to "#a" inside the document passes, but https, data and "//"
// addresses do not. A root element that comes after 5000 characters of comment is refused as
// unsafe, whereas a text with no svg root, or one that is not valid UTF-8, is merely unsupported.
INSTANTIATE_TEST_SUITE_P(
    Texts, SvgScan,
    ::testing::Values(
        SvgCase{"namespaces", "<svg " + kNs + " " + kXlink + "><use xlink:href=\"#a\"/></svg>", {}},
        SvgCase{"data-on", "<svg data-on=\"1\"></svg>", {}},
        SvgCase{"external-xlink", "<svg " + kNs + "><use xlink:href=\"https://x.test/a.svg\"/></svg>",
                ErrorKind::UnsafeLocalMedia},
        SvgCase{"onload", "<svg onload=\"go()\"></svg>", ErrorKind::UnsafeLocalMedia},
        SvgCase{"onload-capitals", "<SVG ONLOAD =\"go()\"></SVG>", ErrorKind::UnsafeLocalMedia},
        SvgCase{"on-foo", "<svg><g\non-foo=\"1\"/></svg>", ErrorKind::UnsafeLocalMedia},
        SvgCase{"script", "<svg><script>1</script></svg>", ErrorKind::UnsafeLocalMedia},
        SvgCase{"foreign-object", "<svg><foreignObject/></svg>", ErrorKind::UnsafeLocalMedia},
        SvgCase{"data-url", "<svg><image href=\"data:image/png;base64,AA\"/></svg>", ErrorKind::UnsafeLocalMedia},
        SvgCase{"protocol-relative", "<svg><image href='//x.test/a.png'/></svg>", ErrorKind::UnsafeLocalMedia},
        SvgCase{"style-import", "<svg><style>@import 'x.css';</style></svg>", ErrorKind::UnsafeLocalMedia},
        SvgCase{"css-url", "<svg><style>a{fill:url(//x.test/a)}</style></svg>", ErrorKind::UnsafeLocalMedia},
        SvgCase{"doctype", "<!DOCTYPE svg><svg></svg>", ErrorKind::UnsafeLocalMedia},
        SvgCase{"late-root", "<!--" + std::string(5000, 'x') + "--><svg></svg>", ErrorKind::UnsafeLocalMedia},
        SvgCase{"no-root", "<html></html>", ErrorKind::UnsupportedWallMedia},
        SvgCase{"not-utf8", "<svg>\xFF</svg>", ErrorKind::UnsupportedWallMedia}));

}  // namespace
}  // namespace vantarel::native
