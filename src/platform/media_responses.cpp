/*
 * Builds the answers to media requests, from the header lookup to the status, headers and file
 * body. A request's Range header is first resolved against the size the caller gives; only then is
 * a file obtained, and only for a GET. The open file is checked against the resolved range before
 * it becomes the body, so headers and body describe the same bytes. Both serving functions share
 * this path and differ only in where the file comes from. The allowed origin is worked out
 * separately and passed in, and none means that no allow-origin header is sent.
 */
#include "platform/media_responses.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <system_error>
#include <vector>

namespace vantarel::platform {
namespace {

constexpr std::string_view kNoStore = "no-store, max-age=0";
constexpr std::string_view kCrossOrigin = "cross-origin";
constexpr std::string_view kExposedHeaders = "Accept-Ranges, Content-Length, Content-Range, Content-Type";

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Decimal digits, optionally after one "+"; nothing else.
std::optional<std::uint64_t> parse_position(std::string_view text) {
    // from_chars accepts no plus sign, so one is removed here; a second one, as in "++5", is still
    // refused.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters such as "12a", and `ec` covers a number too large
    // for 64 bits.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool is_visible_ascii_or_blank(std::string_view text) {
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (!(u == ' ' || u == '\t' || (u >= 0x21 && u <= 0x7E))) return false;
    }
    return true;
}

void add_origin(SchemeResponse& response, const std::optional<std::string>& origin) {
    if (origin) response.headers.emplace_back("Access-Control-Allow-Origin", *origin);
}

SchemeResponse unsatisfiable(std::uint64_t size, const std::optional<std::string>& origin) {
    SchemeResponse response;
    response.status = 416;
    response.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
    response.headers.emplace_back("Cache-Control", std::string(kNoStore));
    add_origin(response, origin);
    response.headers.emplace_back("Cross-Origin-Resource-Policy", std::string(kCrossOrigin));
    return response;
}

}  // namespace

// Names match without regard to ASCII case, and the first of several equal headers wins. The view
// points into `request`, which must outlive it.
std::optional<std::string_view> first_header(const SchemeRequest& request, std::string_view name) {
    for (const auto& [key, value] : request.headers)
        if (iequals(key, name)) return std::string_view(value);
    return std::nullopt;
}

std::string_view scheme_path(std::string_view uri) {
    const std::size_t scheme_end = uri.find("://");
    if (scheme_end != std::string_view::npos) {
        const std::size_t slash = uri.find_first_of("/?#", scheme_end + 3);
        uri = slash == std::string_view::npos ? std::string_view{} : uri.substr(slash);
    }
    uri = uri.substr(0, uri.find_first_of("?#"));
    return uri.empty() ? std::string_view("/") : uri;
}

// A request without an Origin header still gets the application's origin; one with a different
// Origin gets none. The comparison is exact, including case.
std::optional<std::string> allowed_media_origin(const SchemeRequest& request, std::string_view app_origin) {
    if (app_origin.empty()) return std::nullopt;
    const auto origin = first_header(request, "Origin");
    if (origin && *origin != app_origin) return std::nullopt;
    return std::string(app_origin);
}

SchemeResponse media_status_response(int status, const std::optional<std::string>& origin) {
    SchemeResponse response;
    response.status = status;
    response.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    response.headers.emplace_back("Cache-Control", std::string(kNoStore));
    add_origin(response, origin);
    response.headers.emplace_back("Cross-Origin-Resource-Policy", std::string(kCrossOrigin));
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    return response;
}

// Both ends of a range are inclusive, and none means the request cannot be satisfied. For 1000
// bytes, "bytes=200-299" gives 200 to 299, "bytes=900-5000" gives 900 to 999, and "bytes=-300"
// gives 700 to 999.
std::optional<ByteRange> resolve_byte_range(std::uint64_t size, std::optional<std::string_view> range_header,
                                            bool is_get) {
    // An empty file has no last byte, and size - 1 would wrap around to the largest number.
    if (size == 0) return std::nullopt;
    const std::uint64_t last = size - 1;
    const auto capped = [is_get](ByteRange range) {
        // end - start is one less than the length, so >= catches just the ranges longer than the
        // limit. With a limit of 100, 0 to 499 would become 0 to 99. Marking it partial makes even
        // a request without a Range header a 206. Other methods send no body here and keep the
        // full length.
        if (is_get && range.end - range.start >= kMaxMediaResponseBytes) {
            range.end = range.start + kMaxMediaResponseBytes - 1;
            range.partial = true;
        }
        return range;
    };
    // A value with bytes outside visible ASCII is not a range at all: the whole file.
    if (!range_header || !is_visible_ascii_or_blank(*range_header)) return capped(ByteRange{0, last, false});

    std::string_view value = *range_header;
    if (value.size() < 6 || !value.starts_with("bytes=")) return std::nullopt;
    value.remove_prefix(6);
    if (value.find(',') != std::string_view::npos) return std::nullopt;  // several ranges
    const std::size_t dash = value.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view first = value.substr(0, dash);
    const std::string_view second = value.substr(dash + 1);

    ByteRange range{0, last, true};
    if (!first.empty()) {
        const auto start = parse_position(first);
        // A start at or past the end has no byte to send: for 1000 bytes, 999 is the last valid
        // start.
        if (!start || *start >= size) return std::nullopt;
        range.start = *start;
        if (!second.empty()) {
            const auto end = parse_position(second);
            if (!end) return std::nullopt;
            range.end = std::min(*end, last);
            // Since the start is at most `last`, this catches only a reversed range such as
            // "bytes=5-2", not one shortened by the line above.
            if (range.end < range.start) return std::nullopt;
        }
    } else {
        // Without a first number the second counts bytes from the end. "bytes=-" fails here
        // because its count is empty, and a count above the size is cut to it, so "bytes=-5000" on
        // 1000 bytes starts at 0.
        const auto count = parse_position(second);
        if (!count || *count == 0) return std::nullopt;
        range.start = size - std::min(*count, size);
    }
    return capped(range);
}

namespace {

// The answer for `range` of a file of `size` bytes; `open` gives the file for a GET (none: 404), and is
// not called for HEAD.
template <class Open>
SchemeResponse media_file_answer(const SchemeRequest& request, std::string_view mime_type, std::uint64_t size,
                                 const std::optional<std::string>& origin, std::string_view policy, Open&& open) {
    const bool is_get = request.method == "GET";
    const std::optional<ByteRange> range = resolve_byte_range(size, first_header(request, "Range"), is_get);
    // Decided before `open` is called, so a range that cannot be met never touches the file.
    if (!range) return unsatisfiable(size, origin);
    const std::uint64_t length = range->end - range->start + 1;

    SchemeResponse response;
    if (is_get) {
        FileHandle file = open();
        if (!file.valid()) return media_status_response(404, origin);
        // What the answer promises must be there now; a file cut later ends the transfer early.
        struct stat st {};
        // fstat looks at the descriptor that will be sent, not at the path, which could name
        // another file by now. The file need only reach the end of the range: for 0 to 499, one
        // that shrank from 1000 to 600 bytes still passes.
        if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
            static_cast<std::uint64_t>(st.st_size) < range->end + 1)
            return media_status_response(500, origin);
        // The body takes ownership of the descriptor, which stays open as long as a copy of the
        // response shares it.
        response.file = std::make_shared<const SchemeFileBody>(SchemeFileBody{std::move(file), range->start, length});
    }
    response.status = range->partial ? 206 : 200;
    std::vector<SchemeHeader>& headers = response.headers;
    headers.emplace_back("Content-Type", std::string(mime_type));
    headers.emplace_back("Content-Length", std::to_string(length));
    headers.emplace_back("Accept-Ranges", "bytes");
    headers.emplace_back("Cache-Control", std::string(kNoStore));
    headers.emplace_back("Pragma", "no-cache");
    add_origin(response, origin);
    headers.emplace_back("Access-Control-Expose-Headers", std::string(kExposedHeaders));
    headers.emplace_back("Cross-Origin-Resource-Policy", std::string(kCrossOrigin));
    headers.emplace_back("X-Content-Type-Options", "nosniff");
    headers.emplace_back("Content-Security-Policy", std::string(policy));
    if (range->partial) {
        // Uses the inclusive ends and the caller's size: 200 to 299 of 1000 gives "bytes
        // 200-299/1000", with a Content-Length of 100.
        headers.emplace_back("Content-Range", "bytes " + std::to_string(range->start) + "-" +
                                                  std::to_string(range->end) + "/" + std::to_string(size));
    }
    return response;
}

}  // namespace

SchemeResponse serve_media_file(const SchemeRequest& request, const std::filesystem::path& path,
                                std::string_view mime_type, std::uint64_t size,
                                const std::optional<std::string>& origin, std::string_view policy) {
    return media_file_answer(request, mime_type, size, origin, policy, [&path] {
        // O_NOFOLLOW makes a link as the last component fail to open, which becomes a 404.
        // O_NONBLOCK keeps a FIFO from blocking until a writer appears; the regular-file check
        // then turns it into a 500.
        return FileHandle(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    });
}

SchemeResponse serve_open_media_file(const SchemeRequest& request, FileHandle file, std::string_view mime_type,
                                     std::uint64_t size, const std::optional<std::string>& origin,
                                     std::string_view policy) {
    // Moving the file out works because `open` is called at most once. For a HEAD or an
    // unsatisfiable range it is not called, and the descriptor closes with the parameter.
    return media_file_answer(request, mime_type, size, origin, policy, [&file] { return std::move(file); });
}

}  // namespace vantarel::platform
