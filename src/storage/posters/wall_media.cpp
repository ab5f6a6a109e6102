/*
 * Maps a file name to the media kind its wall poster shows, by looking the lower-cased extension
 * up in fixed lists. The lists overlap, so the order of the checks is part of the rule.
 */
#include "storage/posters/posters.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace vantarel::storage {
namespace {

using records::SourceMediaKind;

// Entries in these lists must be lower case and without the dot, because contains compares
// exactly.
constexpr std::array<std::string_view, 10> kImage = {"png", "jpg", "jpe", "jpeg", "jfif",
                                                     "gif", "bmp", "dib", "ico",  "webp"};
constexpr std::array<std::string_view, 15> kText = {"md",  "markdown", "mdown", "txt",   "text", "csv",  "ini", "log",
                                                    "cfg", "conf",     "json",  "jsonc", "toml", "yaml", "yml"};
constexpr std::array<std::string_view, 2> kVideo = {"mp4", "webm"};
// Binary formats that are never shown as text.
constexpr std::array<std::string_view, 77> kBinary = {
    "7z",   "aac",     "accdb", "aif",  "aiff",   "avi",     "avif", "bmp",  "bz2",   "class", "com",  "cr2",  "db",
    "db3",  "dll",     "doc",   "docm", "docx",   "epub",    "exe",  "flac", "gif",   "gz",    "heic", "ico",  "img",
    "iso",  "jpeg",    "jpg",   "lib",  "m4a",    "mdb",     "midi", "mid",  "mkv",   "mov",   "mp3",  "mp4",  "mpeg",
    "msi",  "numbers", "obj",   "odt",  "ods",    "ogg",     "opus", "otf",  "pages", "pdf",   "png",  "potx", "ppt",
    "pptm", "pptx",    "psd",   "rar",  "sqlite", "sqlite3", "svg",  "tar",  "tif",   "tiff",  "ttf",  "wav",  "webm",
    "webp", "wmv",     "wma",   "woff", "woff2",  "xls",     "xlsb", "xlsm", "xlsx",  "xltm",  "xltx", "zip"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

records::SourceMediaKind classify_wall_media_extension(std::string_view file_name, bool is_file) {
    if (!is_file) return SourceMediaKind::None;
    const auto dot = file_name.rfind('.');
    // A leading dot does not start an extension, so ".png" reads as text just as "README" does.
    if (dot == std::string_view::npos || dot == 0) return SourceMediaKind::Markdown;
    // A name ending in a dot gives an empty extension, which matches no list and ends up as
    // Markdown.
    std::string extension(file_name.substr(dot + 1));
    for (char& ch : extension)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    // The displayable kinds have to be tested before the binary list, which also holds png, svg,
    // pdf and mp4. "Photo.PNG" becomes "png" and returns Image here; asked of kBinary first, it
    // would show nothing. "a.docx" passes every check down to the last and gives None, while
    // "a.xyz" gives Markdown.
    if (contains(kImage, extension)) return SourceMediaKind::Image;
    if (extension == "svg") return SourceMediaKind::Svg;
    if (contains(kText, extension)) return SourceMediaKind::Markdown;
    if (extension == "pdf") return SourceMediaKind::Pdf;
    if (contains(kVideo, extension)) return SourceMediaKind::Video;
    return is_known_binary_extension(extension) ? SourceMediaKind::None : SourceMediaKind::Markdown;
}

bool is_known_binary_extension(std::string_view lowered_extension) { return contains(kBinary, lowered_extension); }

}  // namespace vantarel::storage
