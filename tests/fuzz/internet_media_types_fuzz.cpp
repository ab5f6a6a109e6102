// The media type of a file that came from the internet. The first byte picks the file name's extension,
// the second whether the size handed over is the file's own or one that lies (the fetch layer measures
// it; a lie must still cost nothing); the rest is the file. With the true size, the answer is a content
// kind that fits the extension (text only for text names and UTF-8 content, an image only when its
// header check passes on its own), never an error, and the same when asked again.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "fuzz_files.hpp"
#include "internet/media_types.hpp"
#include "util/unicode.hpp"

using namespace vantarel;
using records::InternetContentKind;

namespace {

constexpr std::string_view kExtensions[] = {"png",  "jpg",  "jpeg", "gif", "bmp", "webp", "pdf",  "mp4",
                                            "webm", "ogv",  "mp3",  "m4a", "wav", "ogg",  "flac", "md",
                                            "txt",  "json", "csv",  "PNG", "JPG", "html", "bin",  "mov"};

bool text_extension(std::string_view e) { return e == "md" || e == "txt" || e == "json" || e == "csv"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string_view extension = kExtensions[data[0] % std::size(kExtensions)];
    const bool lying = data[1] % 4 == 0;
    const std::span<const std::uint8_t> content(data + 2, size - 2);
    const std::string_view text(reinterpret_cast<const char*>(content.data()), content.size());
    const auto path = fuzz::write_temporary_file("download." + std::string(extension), text);
    const std::uint64_t told = lying ? (content.size() + 1) * (data[1] + 1u) : content.size();

    auto detected = internet::media_type_for_extension(path, told);
    if (lying) return 0;  // any answer, as long as nothing breaks
    fuzz::check(detected.has_value(), "a readable file is an error", detected ? "" : detected.error().name());
    auto again = internet::media_type_for_extension(path, told);
    fuzz::check(again.has_value() && *again == *detected, "the same file detected differently");
    fuzz::check(internet::media_type_for_bytes(path, content) == *detected, "the bytes detected unlike their file");

    const internet::Header header = content.first(std::min<std::size_t>(content.size(), 64));
    const std::string_view type = detected->media_type;
    switch (detected->kind) {
    case InternetContentKind::Text:
        fuzz::check(text_extension(extension) && util::is_valid_utf8(text), "text detected for a non-text file");
        break;
    case InternetContentKind::Image:
        fuzz::check(content.size() <= internet::kMaxImageBytes, "an image past its size limit");
        if (type == "image/png") fuzz::check(internet::check_png_header(header, told), "a PNG without its header");
        if (type == "image/gif") fuzz::check(internet::check_gif_header(header), "a GIF without its header");
        if (type == "image/bmp") fuzz::check(internet::check_bmp_header(header, told), "a BMP without its header");
        if (type == "image/webp") fuzz::check(internet::check_webp_header(header, told), "a WebP without its header");
        break;
    case InternetContentKind::Audio:
        if (type == "audio/mpeg") fuzz::check(internet::check_mp3_header(header), "an MP3 without its header");
        break;
    default: break;
    }
    fuzz::check(!type.empty(), "a detection without a media type");
    return 0;
}
