/*
 * Checks that image files on disk either become a bounded picture for a poster or are refused with
 * an empty result. The tests make their pictures with gdk-pixbuf and libwebp or write headers by
 * hand, store them in a temporary directory and pass the path with a media type to the function
 * under test. Accepted results are then checked for type and size, and in places for their exact
 * bytes or a decoded pixel. Refusals cover damaged files, oversized dimensions, and SVGs with
 * scripts or outside references.
 */
#include "internet/website/poster_images.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <webp/encode.h>

#include <fstream>

#include "rules/image_header.hpp"
#include "support/image_bytes.hpp"
#include "support/temp_dir.hpp"

// GLib, gdk-pixbuf, fontconfig and the text stack under librsvg keep process-lifetime allocations that
// they never free; the leak checker is told about those libraries only, so a leak in our own code still
// fails the run.
extern "C" const char* __lsan_default_suppressions() {
    // The leak checker's runtime finds this hook by its unmangled name, so it needs C linkage and
    // must stay outside the anonymous namespace. The patterns are separated by line breaks.
    return "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgio-2.0.so\nleak:libgdk_pixbuf-2.0.so\n"
           "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangocairo-1.0.so\nleak:libpangoft2-1.0.so\n"
           "leak:libharfbuzz.so\nleak:libfreetype.so\nleak:libcairo.so\nleak:librsvg-2.so\n";
}

namespace vantarel::internet::website {
namespace {

using testing::Bytes;

// A picture of the given size in one of gdk-pixbuf's writable formats ("png", "bmp", "ico", "jpeg").
std::string saved_pixbuf(int width, int height, const char* type) {
    // A new pixbuf has undefined contents, so it is filled at once. The fill value is read as red,
    // green, blue, alpha, and the resampling test expects exactly these four bytes back.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    gdk_pixbuf_fill(pixbuf, 0x3366CCFF);
    gchar* buffer = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    // The last null ends the list of encoder options and must stay. A failure here is recorded but
    // does not stop the function.
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, &error, nullptr)) << type;
    g_clear_error(&error);
    // Copied with its length, because encoded images contain zero bytes. The buffer belongs to
    // GLib and is released with g_free once copied.
    std::string out(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return out;
}

std::string lossless_webp(int width, int height) {
    // Four bytes per pixel. The cast comes first so that the product is computed in size_t and not
    // in int.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 0x80);
    std::uint8_t* out = nullptr;
    // The fourth argument is the length of a row in bytes, not pixels. libwebp allocates the
    // output, which has to be released with WebPFree after the copy.
    const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    WebPFree(out);
    return bytes;
}

// A complete 1 × 1 GIF.
const std::string kGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00"
    ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
    43);

class PosterImages : public ::testing::Test {
protected:
    // The stream is a temporary, so it is flushed and closed at the end of that statement and the
    // file is complete when the path is returned. Storing under a used name replaces the earlier
    // file.
    std::filesystem::path store(const std::string& name, const std::string& bytes) {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The fixture is built anew for each test, so files stored by one test are not seen by another
    // through this member.
    testing::TempDir dir_;
};

TEST(PosterImageScale, SideAndPixelBoundsPickTheTighter) {
    // The side limit decides here: 4096 / 10,000 = 0.4096.
    EXPECT_DOUBLE_EQ(poster_image_scale(10'000, 500), 0.4096);
    // The side limit alone would allow 4096 / 8000 = 0.512, but the pixel limit is tighter: 0.5
    // gives 4000 × 4000, or 16 million pixels.
    EXPECT_DOUBLE_EQ(poster_image_scale(8'000, 8'000), 0.5);
    // A picture inside both limits stays at 1.0 and is not enlarged.
    EXPECT_DOUBLE_EQ(poster_image_scale(100, 50), 1.0);
}

TEST_F(PosterImages, UnusableFilesGiveNoImage) {
    // An ICO whose directory promises three pictures and holds one, pointing past the end of the file.
    std::string ico("\x00\x00\x01\x00\x03\x00", 6);
    // The explicit lengths keep the zero bytes, at which a plain C string would end. The whole
    // file is 6 + 16 = 22 bytes.
    ico += std::string("\x10\x10\x00\x00\x01\x00\x20\x00\x00\x04\x00\x00\x88\x13\x00\x00", 16);
    // Headers that declare pictures far over the decoding budget, each with a few bytes of data.
    std::string bmp("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18);
    // The fields written here take 4 + 4 + 2 + 2 = 12 bytes and the zeros another 24. With the 18
    // bytes in front the headers come to 54. They declare 30,000 × 30,000 pixels, yet only 64
    // bytes of data follow, so the refusal has to come from the declared size or the lack of data.
    testing::Bytes dib;
    testing::images::put_le(dib, 30'000, 4);
    testing::images::put_le(dib, 30'000, 4);
    testing::images::put_le(dib, 1, 2);
    testing::images::put_le(dib, 24, 2);
    dib.resize(dib.size() + 24, 0);
    bmp += testing::images::as_string(dib) + std::string(64, '\x7f');
    const std::string gif(
        "GIF89a\xff\xff\xff\xff\x00\x00\x00,\x00\x00\x00\x00\xff\xff\xff\xff\x00\x02\x02\x44\x01\x00;", 30);
    // The rows fail for different reasons: declared size, cut or broken data, active or outside
    // content in an SVG, a media type that does not fit, and no image at all. The cut GIF keeps 30
    // of its 43 bytes.
    const struct {
        const char* name;
        std::string bytes;
        const char* media_type;
    } cases[] = {
        {"wide.bmp", bmp, "image/bmp"},
        {"wide.gif", gif, "image/gif"},
        {"wide.jpg", testing::images::as_string(testing::images::jpeg(65'000, 65'000)), "image/jpeg"},
        {"huge.png", testing::images::as_string(testing::images::png(65'535, 65'535, 4'096)), "image/png"},
        // Within the decoder's own side limit, but 1.6 GB of pixels: refused before they are allocated.
        {"large.png", testing::images::as_string(testing::images::png(20'000, 20'000, 4'096)), "image/png"},
        {"truncated.gif", kGif.substr(0, 30), "image/gif"},
        {"broken.ico", ico, "image/x-icon"},
        {"script.svg",
         "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><script>alert(1)</script>"
         "<rect width='10' height='10'/></svg>",
         "image/svg+xml"},
        {"outside.svg",
         "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='10' "
         "height='10'><image xlink:href='file:///etc/passwd' width='10' height='10'/></svg>",
         "image/svg+xml"},
        {"svg-as-png.png", "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'/>", "image/png"},
        {"text.png", "just some words", "image/png"},
        {"empty.png", "", "image/png"},
    };
    for (const auto& c : cases) EXPECT_FALSE(prepare_poster_image(store(c.name, c.bytes), c.media_type)) << c.name;
    // This path was not stored, so a file that cannot be opened also has to give an empty result.
    EXPECT_FALSE(prepare_poster_image(dir_ / "missing.png", "image/png"));
}

TEST_F(PosterImages, AcceptedFilesPassByteForByte) {
    const std::string png = saved_pixbuf(20, 10, "png");
    // A PNG inside the limits must come back unchanged; encoding it again could alter the bytes
    // even if the picture looked the same.
    auto image = prepare_poster_image(store("small.png", png), "image/png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bytes, png);
    EXPECT_EQ(image->mime_type, "image/png");
    EXPECT_EQ(image->width, 20u);
    EXPECT_EQ(image->height, 10u);
}

TEST_F(PosterImages, OtherRastersBecomePngsWithinTheBounds) {
    // The wide PNG is over the side limit and so cannot pass unchanged: 500 × 0.4096 = 204.8
    // becomes 205. The 9,000 × 10 pictures scale by about 0.455, and their height of 4.55 becomes
    // 5.
    const struct {
        const char* name;
        std::string bytes;
        std::uint32_t width, height;
    } cases[] = {
        {"wide.png", saved_pixbuf(10'000, 500, "png"), 4096, 205}, {"picture.bmp", saved_pixbuf(30, 20, "bmp"), 30, 20},
        {"icon.ico", saved_pixbuf(16, 16, "ico"), 16, 16},         {"dot.gif", kGif, 1, 1},
        {"long.jpg", saved_pixbuf(9'000, 10, "jpeg"), 4096, 5},    {"long.webp", lossless_webp(9'000, 10), 4096, 5},
    };
    for (const auto& c : cases) {
        // This media type names no image format, so the raster has to be recognized without its
        // help.
        auto image = prepare_poster_image(store(c.name, c.bytes), "application/octet-stream");
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->mime_type, "image/png") << c.name;
        EXPECT_EQ(std::make_pair(image->width, image->height), std::make_pair(c.width, c.height)) << c.name;
        // The result is a real PNG that the poster check accepts with the same size.
        auto sniffed = rules::sniff_image_header(std::vector<std::uint8_t>(image->bytes.begin(), image->bytes.end()));
        ASSERT_TRUE(sniffed) << c.name;
        EXPECT_EQ(sniffed->width, c.width);
    }
}

TEST_F(PosterImages, ResampledPixelsKeepTheirColour) {
    auto image = prepare_poster_image(store("wide.png", saved_pixbuf(10'000, 500, "png")), "image/png");
    ASSERT_TRUE(image);
    // Decodes the result again to look at real pixels. The loader must be closed before the
    // picture is read, as closing completes the decoding and reports truncated data.
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    ASSERT_TRUE(gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(image->bytes.data()),
                                        image->bytes.size(), nullptr));
    ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
    // The pixbuf belongs to the loader. It is not released separately, and `p` is valid only until
    // the loader is released at the end.
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // Row 100, column 2000 lies well inside the 4096 × 205 result, away from edge effects. The
    // offset assumes four bytes per pixel, so the PNG must have kept its alpha channel. Red and
    // blue differ in the fill, so swapped channels would show.
    const guint8* p = gdk_pixbuf_read_pixels(pixbuf) + 100 * gdk_pixbuf_get_rowstride(pixbuf) + 2000 * 4;
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{0x33, 0x66, 0xCC, 0xFF}));
    g_object_unref(loader);
}

TEST_F(PosterImages, SafeSvgsAreRenderedAtTheirScaledSize) {
    const struct {
        const char* svg;
        std::uint32_t width, height;
    } cases[] = {
        {"<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50'><rect width='100' height='50' "
         "fill='#f00'/></svg>",
         100, 50},
        {"<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 8192 100'><rect width='10' height='10'/></svg>", 4096,
         50},
        {"<svg xmlns='http://www.w3.org/2000/svg' width='60' height='20'><text x='2' y='15'>Hello</text></svg>", 60,
         20},
    };
    for (const auto& c : cases) {
        // The same file name is used on every pass, each drawing replacing the one before it.
        auto image = prepare_poster_image(store("drawing.svg", c.svg), "image/svg+xml");
        ASSERT_TRUE(image) << c.svg;
        EXPECT_EQ(image->mime_type, "image/png");
        EXPECT_EQ(std::make_pair(image->width, image->height), std::make_pair(c.width, c.height));
    }
    // The same drawing under another media type is not read as SVG at all.
    EXPECT_FALSE(prepare_poster_image(store("drawing2.svg", cases[0].svg), "image/png"));
}

}  // namespace
}  // namespace vantarel::internet::website
