// Preview sizes, the usability test of captured images and the PNG data URL.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "native/portal/preview_image.hpp"
#include "support/fake_window_system.hpp"

namespace vantarel::native::portal {
namespace {

using platform::CapturedImage;

TEST(PreviewSize, FitsIntoTheBoxWithoutEnlarging) {
    struct Case {
        std::int64_t width, height;
        std::optional<PreviewSize> expected;
    };
    const Case cases[] = {
        {2560, 1440, PreviewSize{1920, 1080}},
        {3000, 1000, PreviewSize{1920, 640}},
        {1000, 3000, PreviewSize{360, 1080}},
        {1920, 1080, PreviewSize{1920, 1080}},
        {800, 600, PreviewSize{800, 600}},
        {4000, 4000, PreviewSize{1080, 1080}},
        {4000, 4001, std::nullopt},
        {16000, 1, PreviewSize{1920, 1}},
        {1, 16000, PreviewSize{1, 1080}},
        {100000, 1, PreviewSize{1920, 1}},
        {0, 100, std::nullopt},
        {-5, 100, std::nullopt},
        {1921, 1080, PreviewSize{1920, 1079}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(preview_size(c.width, c.height), c.expected) << c.width << "x" << c.height;
    }
}

CapturedImage filled(std::uint32_t width, std::uint32_t height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                     std::uint8_t a = 255) {
    // The first pixel, then the filled part doubled until the image is full: a 4000 × 4000 image in a few
    // copies instead of sixteen million inserts (14 s in the sanitized build).
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    CapturedImage image{width, height, std::vector<std::uint8_t>(bytes)};
    if (bytes == 0) return image;
    const std::uint8_t pixel[4] = {r, g, b, a};
    std::copy(pixel, pixel + 4, image.rgba.begin());
    for (std::size_t done = 4; done < bytes; done *= 2)
        std::copy_n(image.rgba.begin(), std::min(done, bytes - done),
                    image.rgba.begin() + static_cast<std::ptrdiff_t>(done));
    return image;
}

CapturedImage text_like(std::uint32_t width, std::uint32_t height) {
    // A white page with a few dark glyph strokes: few colours, but edges.
    CapturedImage image = filled(width, height, 250, 250, 250);
    for (std::uint32_t y = 10; y < height; y += 14) {
        for (std::uint32_t x = 4; x < width; x += 3) {
            std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = p[1] = p[2] = 20;
        }
    }
    return image;
}

TEST(CaptureUsability, RejectsBlankAndAcceptsContent) {
    struct Case {
        const char* name;
        CapturedImage image;
        bool usable;
    };
    CapturedImage short_buffer = filled(10, 10, 200, 100, 50);
    short_buffer.rgba.pop_back();
    CapturedImage gradient = filled(256, 64, 0, 0, 0);
    for (std::uint32_t x = 0; x < 256; ++x) {
        for (std::uint32_t y = 0; y < 64; ++y) {
            std::uint8_t* p = &gradient.rgba[(static_cast<std::size_t>(y) * 256 + x) * 4];
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(x);
        }
    }
    CapturedImage almost_black = filled(300, 200, 3, 3, 3);
    for (std::size_t i = 0; i < 300 * 10 * 4; i += 4) almost_black.rgba[i] = 200;  // a thin bright band on top
    const Case cases[] = {
        {"all black", filled(640, 480, 0, 0, 0), false},
        {"all one grey", filled(640, 480, 128, 128, 128), false},
        {"transparent", filled(64, 64, 200, 30, 90, 0), false},
        {"empty", CapturedImage{0, 0, {}}, false},
        {"buffer one byte short", short_buffer, false},
        {"striped window", testing::FakeWindowSystem::striped(800, 600), true},
        {"text on a white page", text_like(640, 480), true},
        {"smooth gradient", gradient, true},
        {"black with a thin band", almost_black, false},
        {"one pixel", filled(1, 1, 10, 200, 30), false},
    };
    for (const Case& c : cases) EXPECT_EQ(capture_looks_usable(c.image), c.usable) << c.name;
}

TEST(CaptureUsability, SamplesAtMost65536PixelsOfAHugeImage) {
    // Every pixel but the sampled ones is black: a 4000 × 4000 image samples every 245th pixel.
    CapturedImage image = filled(4000, 4000, 0, 0, 0);
    const std::uint64_t n = 4000ull * 4000;
    const std::uint64_t step = (n + 65535) / 65536;
    for (std::uint64_t i = 0; i < n; i += step) {
        std::uint8_t* p = &image.rgba[i * 4];
        p[0] = static_cast<std::uint8_t>(i * 13);
        p[1] = static_cast<std::uint8_t>(i * 7);
        p[2] = static_cast<std::uint8_t>(i * 3);
    }
    EXPECT_TRUE(capture_looks_usable(image));
}

struct DecodedPng {
    std::uint32_t width = 0, height = 0;
    int colour_type = -1, bit_depth = -1;
    std::vector<std::uint8_t> rgba;
};

std::vector<std::uint8_t> base64_decode(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<std::uint8_t> out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        buffer = buffer << 6 | static_cast<std::uint32_t>(alphabet.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(buffer >> bits));
        }
    }
    return out;
}

DecodedPng decode(const std::string& url) {
    const std::string prefix = "data:image/png;base64,";
    EXPECT_EQ(url.substr(0, prefix.size()), prefix);
    EXPECT_EQ(url.find('\n'), std::string::npos);
    EXPECT_EQ((url.size() - prefix.size()) % 4, 0u);
    auto bytes = base64_decode(url.substr(prefix.size()));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    DecodedPng decoded;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return decoded;
    decoded.width = image.width;
    decoded.height = image.height;
    decoded.colour_type = (image.format & PNG_FORMAT_FLAG_ALPHA) ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    image.format = PNG_FORMAT_RGBA;
    decoded.rgba.resize(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr);
    return decoded;
}

TEST(PreviewEncoding, KeepsPixelsAtTheirOwnSizeAndResamplesOtherwise) {
    CapturedImage image = testing::FakeWindowSystem::striped(320, 240);
    auto same = encode_preview(image, PreviewSize{320, 240});
    ASSERT_TRUE(same);
    DecodedPng decoded = decode(*same);
    EXPECT_EQ(decoded.width, 320u);
    EXPECT_EQ(decoded.height, 240u);
    EXPECT_EQ(decoded.colour_type, PNG_COLOR_TYPE_RGB_ALPHA);
    EXPECT_EQ(decoded.rgba, image.rgba);

    // A larger window is resampled to its preview size and still shows its content.
    CapturedImage blocks = testing::FakeWindowSystem::striped(2560, 1440);
    auto smaller = encode_preview(blocks, PreviewSize{1920, 1080});
    ASSERT_TRUE(smaller);
    DecodedPng resampled = decode(*smaller);
    EXPECT_EQ(resampled.width, 1920u);
    EXPECT_EQ(resampled.height, 1080u);
    EXPECT_TRUE(capture_looks_usable(CapturedImage{resampled.width, resampled.height, resampled.rgba}));
}

TEST(PreviewEncoding, RefusesABufferShorterThanItsSize) {
    CapturedImage image = testing::FakeWindowSystem::striped(64, 64);
    image.rgba.resize(image.rgba.size() - 4);
    EXPECT_EQ(encode_preview(image, PreviewSize{64, 64}), std::nullopt);
}

}  // namespace
}  // namespace vantarel::native::portal
