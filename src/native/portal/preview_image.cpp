#include "native/portal/preview_image.hpp"

#include <png.h>

#include <algorithm>
#include <array>
#include <unordered_set>
#include <vector>

#include "util/base64.hpp"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wtype-limits"
#pragma GCC diagnostic ignored "-Wshadow"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

namespace vantarel::native::portal {
namespace {

constexpr std::int64_t kBoxWidth = 1920;
constexpr std::int64_t kBoxHeight = 1080;
constexpr std::uint64_t kMostSamples = 65'536;
constexpr std::size_t kMostColours = 513;

std::uint32_t luma16(const std::uint8_t* p) { return 54u * p[0] + 183u * p[1] + 19u * p[2]; }

int difference(std::uint32_t a, std::uint32_t b) { return a > b ? static_cast<int>(a - b) : static_cast<int>(b - a); }

bool is_edge(const std::uint8_t* a, const std::uint8_t* b) {
    if (difference(luma16(a) >> 8, luma16(b) >> 8) >= 12) return true;
    for (int c = 0; c < 3; ++c) {
        if (difference(a[c], b[c]) >= 20) return true;
    }
    return false;
}

void write_to_string(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// libpng reports its errors by longjmp, so no object with a destructor lives in this frame.
bool run_png_writer(png_structp png, png_infop info, png_bytepp rows, png_uint_32 width, png_uint_32 height) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // A fast level and one cheap filter: previews are large, shown once and never stored.
    png_set_compression_level(png, 3);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

// 8-bit RGBA PNG.
std::optional<std::string> encode_png(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    std::string out;
    std::vector<png_bytep> rows(height);
    for (std::uint32_t y = 0; y < height; ++y)
        rows[y] = const_cast<png_bytep>(rgba + static_cast<std::size_t>(y) * width * 4);
    bool written = false;
    if (info != nullptr) {
        png_set_write_fn(png, &out, &write_to_string, nullptr);
        written = run_png_writer(png, info, rows.data(), width, height);
    }
    png_destroy_write_struct(&png, &info);
    if (!written) return std::nullopt;
    return out;
}

}  // namespace

std::optional<PreviewSize> preview_size(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0 || width > UINT32_MAX || height > UINT32_MAX) return std::nullopt;
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kLargestCapturedWindow)
        return std::nullopt;
    if (width <= kBoxWidth && height <= kBoxHeight) {
        return PreviewSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    }
    std::int64_t w = 0, h = 0;
    if (width * kBoxHeight > height * kBoxWidth) {  // wider than 16:9
        w = kBoxWidth;
        h = height * kBoxWidth / width;
    } else {
        w = width * kBoxHeight / height;
        h = kBoxHeight;
    }
    return PreviewSize{static_cast<std::uint32_t>(std::max<std::int64_t>(w, 1)),
                       static_cast<std::uint32_t>(std::max<std::int64_t>(h, 1))};
}

bool capture_looks_usable(const platform::CapturedImage& image) {
    const std::uint64_t width = image.width;
    const std::uint64_t n = width * image.height;
    if (n == 0 || n >= (1ULL << 62) || image.rgba.size() != 4 * n) return false;
    const std::uint64_t step = (n + kMostSamples - 1) / kMostSamples;
    std::array<std::uint8_t, 3> low{255, 255, 255}, high{0, 0, 0};
    std::uint64_t samples = 0, opaque = 0, dark = 0, edges = 0, comparisons = 0;
    std::vector<std::uint8_t> lumas;
    lumas.reserve(static_cast<std::size_t>(std::min(n, kMostSamples)));
    std::unordered_set<std::uint32_t> colours;
    const std::uint8_t* pixels = image.rgba.data();
    for (std::uint64_t index = 0; index < n; index += step) {
        const std::uint8_t* p = pixels + index * 4;
        ++samples;
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], p[c]);
            high[c] = std::max(high[c], p[c]);
        }
        if (p[3] >= 240) ++opaque;
        const std::uint32_t luma = luma16(p);
        if (luma < 1792) ++dark;
        lumas.push_back(static_cast<std::uint8_t>(luma >> 8));
        if (colours.size() < kMostColours) colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
        const bool right = index % width + 1 < width;
        const bool below = index + width < n;
        if (right || below) {
            ++comparisons;
            if (is_edge(p, right ? p + 4 : p + width * 4)) ++edges;
            if (right && below) {
                ++comparisons;
                if (is_edge(p, p + width * 4)) ++edges;
            }
        }
    }
    if (opaque * 100 < samples * 98) return false;
    std::sort(lumas.begin(), lumas.end());
    const auto percentile = [&](std::uint64_t p) -> int {
        return lumas[static_cast<std::size_t>((lumas.size() - 1) * p / 100)];
    };
    const bool few_edges = comparisons == 0 || edges * 1000 / comparisons < 3;
    if (percentile(90) <= 12 && dark * 1000 >= samples * 920) return false;
    const int spread = std::max(percentile(95) - percentile(5), 0);
    int channel_range = 0;
    for (int c = 0; c < 3; ++c) channel_range = std::max(channel_range, high[c] - low[c]);
    if (spread < 4 && channel_range < 4) return false;
    if (colours.size() < 5 && spread < 5 && few_edges) return false;
    return colours.size() >= 9 || !few_edges || std::max(percentile(99) - percentile(1), 0) >= 10;
}

std::optional<std::string> encode_preview(const platform::CapturedImage& image, PreviewSize size) {
    const std::uint64_t needed = static_cast<std::uint64_t>(image.width) * image.height * 4;
    if (image.width == 0 || image.height == 0 || image.rgba.size() < needed) return std::nullopt;
    const std::uint8_t* pixels = image.rgba.data();
    std::vector<std::uint8_t> resampled;
    if (image.width != size.width || image.height != size.height) {
        resampled.resize(static_cast<std::size_t>(size.width) * size.height * 4);
        if (stbir_resize_uint8_generic(pixels, static_cast<int>(image.width), static_cast<int>(image.height), 0,
                                       resampled.data(), static_cast<int>(size.width), static_cast<int>(size.height), 0,
                                       4, 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR,
                                       nullptr) == 0) {
            return std::nullopt;
        }
        pixels = resampled.data();
    }
    auto png = encode_png(pixels, size.width, size.height);
    if (!png) return std::nullopt;
    std::string url = "data:image/png;base64,";
    util::append_base64(url, util::ByteView(reinterpret_cast<const std::uint8_t*>(png->data()), png->size()));
    return url;
}

}  // namespace vantarel::native::portal
