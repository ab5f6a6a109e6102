/*
 * Turns a stored image file into bytes that the image header check accepts, together with their
 * type and size. A file that already passes is handed on unchanged. Otherwise an SVG is drawn, or
 * a raster picture is decoded and shrunk if needed, into a premultiplied canvas that is encoded as
 * PNG and put through the same check. Each decoding path tests the picture's size against one
 * memory budget, and a failure at any step gives no image.
 */
#include "internet/website/poster_images.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <librsvg/rsvg.h>
#include <pixman.h>
#include <png.h>
#include <webp/decode.h>

#include "native/media_validation.hpp"
#include "rules/image_header.hpp"

namespace vantarel::internet::website {
namespace {

// Premultiplied ARGB, one native-endian 32-bit word a pixel (cairo's and pixman's a8r8g8b8).
struct Canvas {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Holds width * height words, row after row without padding, so the row stride given to pixman
    // and cairo is width * 4 bytes.
    std::vector<std::uint32_t> pixels;
};

enum class RasterFormat { Png, Jpeg, Gif, WebP, Bmp, Ico };

// Goes by the leading bytes alone; the media type given for the file plays no part.
std::optional<RasterFormat> recognise_raster(const std::string& b) {
    auto starts = [&](std::string_view magic) {
        return b.size() >= magic.size() && b.compare(0, magic.size(), magic) == 0;
    };
    if (starts("\x89PNG\r\n\x1a\n")) return RasterFormat::Png;
    if (starts("\xFF\xD8\xFF")) return RasterFormat::Jpeg;
    if (starts("GIF87a") || starts("GIF89a")) return RasterFormat::Gif;
    // RIFF is a container that other formats such as WAV share, so the form name at byte 8, behind
    // the length field, has to match too.
    if (b.size() >= 12 && starts("RIFF") && b.compare(8, 4, "WEBP") == 0) return RasterFormat::WebP;
    if (starts("BM")) return RasterFormat::Bmp;
    // The length is given because the text begins with a zero byte: measured as a C string it
    // would be empty and match every file.
    if (starts(std::string_view("\0\0\1\0", 4))) return RasterFormat::Ico;
    return std::nullopt;
}

std::optional<std::string> read_stored_file(const std::filesystem::path& path) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    // Closes the descriptor on every return below.
    std::unique_ptr<int, void (*)(int*)> guard(new int(fd), [](int* f) {
        ::close(*f);
        delete f;
    });
    struct stat st {};
    // Asks the open descriptor and not the path, so the type and size tested belong to the file
    // that is read. The size bound also comes before the buffer is allocated.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kMaxStoredImageBytes)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A read of 0 means the file became shorter after its size was taken; it is refused, as
        // the rest of the buffer would still be zeros.
        if (n <= 0) return std::nullopt;
        done += static_cast<std::size_t>(n);
    }
    return bytes;
}

// Counts four bytes a pixel, so 1000 × 1000 needs 4,000,000. The callers' sides fit in 32 bits, so
// the 64-bit product cannot overflow. A zero side is refused.
bool within_decode_budget(std::uint64_t width, std::uint64_t height) {
    return width > 0 && height > 0 && width * height <= kMaxDecodeBytes / 4;
}

// Adding 127 before dividing by 255 rounds to nearest: 200 at alpha 128 gives (25600 + 127) / 255
// = 100. Alpha 255 leaves a colour unchanged.
std::uint32_t premultiply(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    auto mul = [a](std::uint8_t c) { return static_cast<std::uint32_t>((c * a + 127) / 255); };
    return (std::uint32_t{a} << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

// Straight RGBA rows (any stride, with or without alpha) into a canvas.
Canvas canvas_from_rgba(const std::uint8_t* data, std::uint32_t width, std::uint32_t height, std::size_t stride,
                        unsigned channels) {
    Canvas c{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = data + y * stride;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = row + x * channels;
            // Three-channel rows have no alpha byte, so their pixels count as opaque; p[3] would
            // be the next pixel's red.
            c.pixels[static_cast<std::size_t>(y) * width + x] =
                premultiply(p[0], p[1], p[2], channels == 4 ? p[3] : 255);
        }
    }
    return c;
}

// Carries the refusal from the size callback back to decode_with_pixbuf, on whose stack it lives
// for as long as the loader is used.
struct LoaderState {
    bool refused = false;
};

void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
    auto* state = static_cast<LoaderState*>(data);
    // Negative sides become 0, which the budget refuses; cast directly, they would turn into huge
    // unsigned numbers.
    if (!within_decode_budget(static_cast<std::uint64_t>(std::max(width, 0)),
                              static_cast<std::uint64_t>(std::max(height, 0)))) {
        state->refused = true;
        // A size of 0 makes every loader stop before it allocates the picture.
        gdk_pixbuf_loader_set_size(loader, 0, 0);
    }
}

const char* loader_name(RasterFormat format) {
    switch (format) {
    case RasterFormat::Png: return "png";
    case RasterFormat::Jpeg: return "jpeg";
    case RasterFormat::Gif: return "gif";
    case RasterFormat::Bmp: return "bmp";
    case RasterFormat::Ico: return "ico";
    // Has no loader name because prepare_poster_image sends WebP to decode_webp.
    case RasterFormat::WebP: break;
    }
    return nullptr;
}

// Only the loader that the sniffed format names ever sees the bytes.
std::optional<Canvas> decode_with_pixbuf(const std::string& bytes, RasterFormat format) {
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(loader_name(format), &error);
    if (!loader) {
        g_clear_error(&error);
        return std::nullopt;
    }
    LoaderState state;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(on_size_prepared), &state);
    const bool written =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error);
    // Cleared before the close below, because GLib expects an empty error pointer for each call.
    // The loader is closed even after a failed write, as it must be before its last reference
    // goes.
    g_clear_error(&error);
    // Closing reports a truncated picture even when part of it was decoded; that part is not used.
    const bool closed = gdk_pixbuf_loader_close(loader, &error);
    g_clear_error(&error);
    std::optional<Canvas> out;
    // The pixbuf is borrowed from the loader, so its pixels are copied into the canvas before the
    // loader is released.
    GdkPixbuf* pixbuf = written && closed && !state.refused ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf && gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB &&
        gdk_pixbuf_get_bits_per_sample(pixbuf) == 8) {
        const int w = gdk_pixbuf_get_width(pixbuf);
        const int h = gdk_pixbuf_get_height(pixbuf);
        const int channels = gdk_pixbuf_get_n_channels(pixbuf);
        if (w > 0 && h > 0 && (channels == 3 || channels == 4) && within_decode_budget(w, h))
            out = canvas_from_rgba(
                gdk_pixbuf_read_pixels(pixbuf), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf)), static_cast<unsigned>(channels));
    }
    g_object_unref(loader);
    return out;
}

std::optional<Canvas> decode_webp(const std::string& bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    int w = 0, h = 0;
    // The size first, from the headers alone: nothing is allocated for a picture over the budget.
    if (!WebPGetInfo(data, bytes.size(), &w, &h) || !within_decode_budget(w, h)) return std::nullopt;
    std::uint8_t* rgba = WebPDecodeRGBA(data, bytes.size(), &w, &h);
    if (!rgba) return std::nullopt;
    std::optional<Canvas> out;
    // The decoder wrote both sides again, so they are tested again before they size the copy.
    if (w > 0 && h > 0 && within_decode_budget(w, h))
        out = canvas_from_rgba(rgba, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                               static_cast<std::size_t>(w) * 4, 4);
    WebPFree(rgba);
    return out;
}

std::uint32_t scaled_side(double side, double scale) {
    const double v = std::round(side * scale);
    // A very thin picture keeps at least one pixel: 2 * 0.1 rounds to 0 and gives 1. Written as a
    // negation, the test also catches NaN.
    if (!(v >= 1)) return 1;
    // Converting a double that is out of range to an integer is undefined, so large values are
    // clamped first.
    return v >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max() : static_cast<std::uint32_t>(v);
}

// Three-lobe Lanczos resampling to `width` × `height` through pixman's separable convolution.
std::optional<Canvas> resample(Canvas& source, std::uint32_t width, std::uint32_t height) {
    Canvas out{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    // pixman works directly on the two pixel vectors without copying them, so both canvases must
    // outlive the images.
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, static_cast<int>(source.width), static_cast<int>(source.height),
                                 source.pixels.data(), static_cast<int>(source.width * 4));
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, static_cast<int>(width), static_cast<int>(height),
                                                   out.pixels.data(), static_cast<int>(width * 4));
    bool ok = src && dst;
    if (ok) {
        // The transform maps output pixels back to source pixels, so the ratio is source over
        // output: 3000 wide shrunk to 1000 gives 3.
        const double sx = static_cast<double>(source.width) / width;
        const double sy = static_cast<double>(source.height) / height;
        pixman_transform_t transform;
        pixman_transform_init_scale(&transform, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
        int n_params = 0;
        // The filter gets the same ratios, which widens the kernel to cover all the source pixels
        // behind one output pixel. The last two arguments give 2^4 = 16 sub-pixel positions on
        // each axis.
        pixman_fixed_t* params = pixman_filter_create_separable_convolution(
            &n_params, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy), PIXMAN_KERNEL_LANCZOS3,
            PIXMAN_KERNEL_LANCZOS3, PIXMAN_KERNEL_LANCZOS3, PIXMAN_KERNEL_LANCZOS3, 4, 4);
        ok = params && pixman_image_set_transform(src, &transform) &&
             pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n_params);
        // pixman_image_set_filter keeps its own copy of the parameters, so they can be freed at
        // once, whether or not it succeeded.
        free(params);
        if (ok) {
            // Near the border the kernel reaches outside the picture. Repeating the edge pixels
            // there keeps the edges from fading into transparency.
            pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
            pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, static_cast<int>(width),
                                     static_cast<int>(height));
        }
    }
    if (src) pixman_image_unref(src);
    if (dst) pixman_image_unref(dst);
    if (!ok) return std::nullopt;
    return out;
}

std::optional<std::string> encode_png(const Canvas& canvas) {
    std::vector<std::uint8_t> rgba(canvas.pixels.size() * 4);
    for (std::size_t i = 0; i < canvas.pixels.size(); ++i) {
        const std::uint32_t p = canvas.pixels[i];
        const std::uint32_t a = p >> 24;
        // PNG stores straight colour, so the alpha is divided out again; alpha 0 gives 0 and
        // avoids a division by zero. Resampling can leave a colour above its alpha: 130 at alpha
        // 128 works out to 259 and is capped at 255.
        auto unmul = [a](std::uint32_t c) {
            return static_cast<std::uint8_t>(a == 0 ? 0 : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
        };
        rgba[i * 4 + 0] = unmul((p >> 16) & 0xFF);
        rgba[i * 4 + 1] = unmul((p >> 8) & 0xFF);
        rgba[i * 4 + 2] = unmul(p & 0xFF);
        rgba[i * 4 + 3] = static_cast<std::uint8_t>(a);
    }
    png_image image;
    // libpng's simplified interface expects the structure zeroed before its version is set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = canvas.width;
    image.height = canvas.height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // Without a buffer this call only finds the size needed; the second call writes the picture
    // and sets `size` to the bytes written.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    std::string out(size, '\0');
    const bool ok = png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr);
    png_image_free(&image);
    if (!ok) return std::nullopt;
    out.resize(size);
    return out;
}

std::optional<Canvas> render_svg(const std::filesystem::path& path, const std::string& bytes) {
    auto checked = native::validate_local_media_file(path);
    if (!checked || checked->kind != native::WallMediaKind::Svg) return std::nullopt;
    GError* error = nullptr;
    // From memory and without a base file: relative and file references have nothing to resolve against.
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), &error);
    g_clear_error(&error);
    if (!handle) return std::nullopt;
    std::optional<Canvas> out;
    double w = 0, h = 0;
    // Fails when the document gives no size that can be turned into pixels. The view box then
    // stands in, so "0 0 24 12" counts as 24 × 12.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
        gboolean has_width = FALSE, has_height = FALSE, has_viewbox = FALSE;
        RsvgLength lw{}, lh{};
        RsvgRectangle viewbox{};
        rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &lw, &has_height, &lh, &has_viewbox, &viewbox);
        if (has_viewbox) w = viewbox.width, h = viewbox.height;
    }
    // poster_image_scale divides by these values, so zero, negative and non-finite sizes stop
    // here.
    if (std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0) {
        // The drawing is made at its final size straight away, so an SVG never goes through
        // resample.
        const double s = poster_image_scale(w, h);
        const std::uint32_t pw = scaled_side(w, s);
        const std::uint32_t ph = scaled_side(h, s);
        if (within_decode_budget(pw, ph)) {
            // Starts fully transparent, so parts the document leaves unpainted stay that way.
            // cairo draws straight into this memory.
            Canvas canvas{pw, ph, std::vector<std::uint32_t>(static_cast<std::size_t>(pw) * ph, 0)};
            cairo_surface_t* surface = cairo_image_surface_create_for_data(
                reinterpret_cast<unsigned char*>(canvas.pixels.data()), CAIRO_FORMAT_ARGB32, static_cast<int>(pw),
                static_cast<int>(ph), static_cast<int>(pw * 4));
            cairo_t* cr = cairo_create(surface);
            const RsvgRectangle viewport{0, 0, static_cast<double>(pw), static_cast<double>(ph)};
            const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error);
            g_clear_error(&error);
            cairo_destroy(cr);
            // Finishes any pending drawing into the canvas memory before the pixels are used and
            // the surface is destroyed.
            cairo_surface_flush(surface);
            const bool sound = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
            cairo_surface_destroy(surface);
            if (drawn && sound) out = std::move(canvas);
        }
    }
    g_object_unref(handle);
    return out;
}

// The only place that makes a PosterImage, so its type and size are read from the very bytes it
// carries and not from a decoder or the caller.
std::optional<PosterImage> accepted(std::string bytes) {
    auto image = rules::sniff_image_header(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    if (!image) return std::nullopt;
    return PosterImage{std::move(bytes), std::string(image->mime_type), image->width, image->height};
}

}  // namespace

// Both sides must be above zero. The pixel count shrinks with the square of the factor, hence the
// root: four times the allowed pixels gives 0.5. The strictest limit wins, and 1.0 keeps small
// pictures from being enlarged.
double poster_image_scale(double width, double height) {
    const double side = static_cast<double>(kMaxPosterImageSide) / std::max(width, height);
    const double pixels = std::sqrt(static_cast<double>(kMaxPosterImagePixels) / (width * height));
    return std::min({1.0, side, pixels});
}

std::optional<PosterImage> prepare_poster_image(const std::filesystem::path& path, std::string_view media_type) {
    auto bytes = read_stored_file(path);
    if (!bytes) return std::nullopt;
    if (auto as_is = accepted(*bytes)) return as_is;

    std::optional<Canvas> canvas;
    // SVG is chosen by media type, since it has no fixed leading bytes to recognise; everything
    // else is told apart by content.
    if (media_type == native::kSvgMimeType) {
        canvas = render_svg(path, *bytes);
    } else {
        const auto format = recognise_raster(*bytes);
        if (!format) return std::nullopt;
        canvas = *format == RasterFormat::WebP ? decode_webp(*bytes) : decode_with_pixbuf(*bytes, *format);
        // Frees the encoded file before resampling, which needs a second canvas beside the decoded
        // one.
        bytes.reset();
        if (canvas) {
            const double s = poster_image_scale(canvas->width, canvas->height);
            if (s < 1) canvas = resample(*canvas, scaled_side(canvas->width, s), scaled_side(canvas->height, s));
        }
    }
    if (!canvas) return std::nullopt;
    auto png = encode_png(*canvas);
    if (!png) return std::nullopt;
    // The new PNG must pass the same header check as an untouched file, or there is no image.
    return accepted(std::move(*png));
}

}  // namespace vantarel::internet::website
