/*
 * Sorts internet world addresses by their text and recognises a web page by its first bytes. One
 * address function only answers yes or no about a parsed URL, while the other parses the text
 * itself and builds a new address. The file check is separate from both and reads the disk. Names,
 * suffixes and markers are stored in lower case, because ascii_lower folds the input before each
 * comparison.
 */
#include "internet/internet_targets.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "platform/file_handle.hpp"

namespace vantarel::internet {
namespace {

constexpr std::string_view kWorldDocumentName = "world.json";
constexpr std::string_view kPackageSuffix = ".vantarel";
constexpr std::string_view kIndexPackageName = "index.vantarel";
constexpr std::size_t kSniffWindow = 4096;
constexpr std::array<std::string_view, 6> kHtmlMarkers = {"<!doctype html", "<html",  "<head",
                                                          "<body",          "<title", "<meta"};

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

}  // namespace

bool is_query_page_url(const url::Url& address) {
    if (!address.query()) return false;
    if (address.has_opaque_path()) return true;
    const std::string path = address.path();
    std::string_view last;
    std::size_t end = path.size();
    // Walks back from the end over empty segments, so trailing slashes do not hide the name: for
    // "/a/world.json/" the first round finds nothing after the final slash and the second yields
    // "world.json". A path of slashes only leaves last empty, which counts as a query page.
    while (end > 0) {
        const std::size_t slash = path.rfind('/', end - 1);
        const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
        if (start < end) {
            last = std::string_view(path).substr(start, end - start);
            break;
        }
        if (slash == std::string::npos) break;
        end = slash;
    }
    if (last.empty()) return true;
    const std::string lower = ascii_lower(last);
    return !(lower == kWorldDocumentName || lower.ends_with(kPackageSuffix));
}

Result<std::optional<url::Url>> index_package_page_url(std::string_view address) {
    auto parsed = url::parse(address);
    if (!parsed) return fail(ErrorKind::InvalidInternetWorldUrl);
    if (parsed->query() || parsed->has_opaque_path()) return std::optional<url::Url>();
    const std::string path = parsed->path();
    const std::size_t slash = path.rfind('/');
    const std::string_view last = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    if (last.size() != kIndexPackageName.size() || ascii_lower(last) != kIndexPackageName) {
        return std::optional<url::Url>();
    }
    // last is the end of path, so cutting off its length leaves the folder with its slash:
    // "/a/index.vantarel" gives "/a/" and then "/a". A package at the root leaves nothing, so the
    // folder becomes "/".
    std::string folder = path.substr(0, path.size() - last.size());
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    if (folder.empty()) folder = "/";
    // Rebuilt from its parts: the same scheme, host and port with the folder's path, no query or fragment.
    std::string text(parsed->scheme());
    text += "://";
    text += parsed->host_str();
    if (parsed->port()) text += ":" + std::to_string(*parsed->port());
    text += folder;
    auto page = url::parse(text);
    if (!page) return fail(ErrorKind::InvalidInternetWorldUrl);
    return std::optional<url::Url>(std::move(*page));
}

Result<bool> looks_like_html(const std::filesystem::path& file) {
    const platform::FileHandle handle(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!handle.valid()) return fail(ErrorKind::InternetWorldNetwork);
    std::array<char, kSniffWindow> window{};
    ssize_t got = 0;
    do {
        got = ::read(handle.get(), window.data(), window.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) return fail(ErrorKind::InternetWorldNetwork);
    // got cannot be negative here, so the cast does not wrap. An empty file gives an empty view
    // and the answer false.
    std::string_view text(window.data(), static_cast<std::size_t>(got));
    // Invalid UTF-8 turns into replacement characters, which never absorb an ASCII byte, so the
    // markers (all ASCII) are found in the bytes as they are.
    for (;;) {
        if (!text.empty() && (text[0] == '\t' || text[0] == '\n' || text[0] == '\r' || text[0] == ' ')) {
            text.remove_prefix(1);
        } else if (text.starts_with("\xEF\xBB\xBF")) {
            text.remove_prefix(3);
        } else {
            break;
        }
    }
    if (text.empty() || text[0] != '<') return false;
    const std::string lower = ascii_lower(text);
    // A marker may stand anywhere in the window, so an XML declaration or a comment before "<html"
    // does not matter. One that is cut by the window's end is not found.
    for (const std::string_view marker : kHtmlMarkers) {
        if (lower.find(marker) != std::string::npos) return true;
    }
    return false;
}

}  // namespace vantarel::internet
