#include "native/local_media.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>

#include "native/media_validation.hpp"

namespace vantarel::native {
namespace {

using std::chrono::steady_clock;
using Header = platform::SchemeHeader;
using platform::SchemeRequest;
using platform::SchemeResponse;

constexpr std::string_view kNoStore = "no-store, max-age=0";
constexpr std::string_view kCrossOrigin = "cross-origin";
constexpr std::string_view kExposedHeaders = "Accept-Ranges, Content-Length, Content-Range, Content-Type";
constexpr std::string_view kMediaPolicy = "default-src 'none'; img-src 'self'; media-src 'self'; sandbox";

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::optional<std::string_view> first_header(const SchemeRequest& request, std::string_view name) {
    for (const auto& [key, value] : request.headers)
        if (iequals(key, name)) return std::string_view(value);
    return std::nullopt;
}

// The path of the address: after the authority, without query or fragment; "/" when empty.
std::string_view path_of(std::string_view uri) {
    const std::size_t scheme_end = uri.find("://");
    if (scheme_end != std::string_view::npos) {
        const std::size_t slash = uri.find_first_of("/?#", scheme_end + 3);
        uri = slash == std::string_view::npos ? std::string_view{} : uri.substr(slash);
    }
    uri = uri.substr(0, uri.find_first_of("?#"));
    return uri.empty() ? std::string_view("/") : uri;
}

// Decimal digits, optionally after one "+"; nothing else.
std::optional<std::uint64_t> parse_position(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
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

// Reads exactly `length` bytes at `start`; false on any failure or a file that became shorter.
bool read_exact(int fd, std::uint64_t start, std::uint64_t length, std::vector<std::uint8_t>& out) {
    out.resize(static_cast<std::size_t>(length));
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(start + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

SchemeResponse local_media_error_response(int status, std::optional<std::string> allowed_origin) {
    SchemeResponse response;
    response.status = status;
    response.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    response.headers.emplace_back("Cache-Control", std::string(kNoStore));
    add_origin(response, allowed_origin);
    response.headers.emplace_back("Cross-Origin-Resource-Policy", std::string(kCrossOrigin));
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    return response;
}

std::optional<ByteRange> resolve_byte_range(std::uint64_t size, std::optional<std::string_view> range_header,
                                            bool is_get) {
    if (size == 0) return std::nullopt;
    const std::uint64_t last = size - 1;
    const auto capped = [is_get](ByteRange range) {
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
        if (!start || *start >= size) return std::nullopt;
        range.start = *start;
        if (!second.empty()) {
            const auto end = parse_position(second);
            if (!end) return std::nullopt;
            range.end = std::min(*end, last);
            if (range.end < range.start) return std::nullopt;
        }
    } else {
        const auto count = parse_position(second);
        if (!count || *count == 0) return std::nullopt;
        range.start = size - std::min(*count, size);
    }
    return capped(range);
}

LocalMediaRegistry::LocalMediaRegistry(std::shared_ptr<util::LocalAccessGate> gate, MediaSite site, Clock clock)
    : gate_(std::move(gate)), site_(std::move(site)), clock_(std::move(clock)) {
    if (!clock_) clock_ = [] { return steady_clock::now(); };
}

std::optional<util::LocalAccessHold> LocalMediaRegistry::try_access() const {
    if (!gate_) return std::nullopt;
    return gate_->try_shared();
}

std::size_t LocalMediaRegistry::registration_count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

void LocalMediaRegistry::purge_expired(steady_clock::time_point now) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // An instant after `now` (another thread noted it later) counts as no age at all.
        const auto age = now > it->second.last_used ? now - it->second.last_used : steady_clock::duration::zero();
        it = age > kMediaIdleLifetime ? entries_.erase(it) : std::next(it);
    }
}

Result<MediaRegistration> LocalMediaRegistry::register_source_media(const std::filesystem::path& path,
                                                                    std::string_view mime_type) {
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::canonical(path, ec);
    if (ec) return Unexpected(CoreError::io(IoError::from_error_code(ec)));
    // Compared by component: a path reached through a link, or written other than canonically, is refused.
    if (canonical != path) return Unexpected(CoreError(ErrorKind::UnsafeLocalMedia));
    struct stat st {};
    if (::lstat(canonical.c_str(), &st) != 0) return Unexpected(CoreError::io(IoError::last_os_error()));
    if (!S_ISREG(st.st_mode) || st.st_size == 0) return Unexpected(CoreError(ErrorKind::UnsafeLocalMedia));

    const steady_clock::time_point now = clock_();
    std::lock_guard lock(mutex_);
    if (unusable_) return Unexpected(CoreError(ErrorKind::UnsafeLocalMedia));
    try {
        purge_expired(now);
        while (entries_.size() > kMaxMediaRegistrations - 1) {
            auto oldest = entries_.begin();
            for (auto it = entries_.begin(); it != entries_.end(); ++it)
                if (it->second.last_used < oldest->second.last_used) oldest = it;
            entries_.erase(oldest);
        }
        auto id = util::Uuid::new_v4();
        if (!id) return Unexpected(CoreError(ErrorKind::Crypto));
        entries_.insert_or_assign(*id, Entry{canonical, std::string(mime_type), static_cast<std::uint64_t>(st.st_size), now});
        std::string text = id->to_string();
        std::string url = site_.source_base + text;
        return MediaRegistration{std::move(text), std::move(url)};
    } catch (...) {
        unusable_ = true;
        return Unexpected(CoreError(ErrorKind::UnsafeLocalMedia));
    }
}

Result<void> LocalMediaRegistry::release(std::string_view media_id) {
    const auto id = util::Uuid::parse(media_id);
    if (!id) return Unexpected(CoreError(ErrorKind::LocalMediaExpired));
    std::lock_guard lock(mutex_);
    if (unusable_) return Unexpected(CoreError(ErrorKind::LocalMediaExpired));
    entries_.erase(*id);
    return {};
}

std::optional<std::string> LocalMediaRegistry::allowed_origin(const SchemeRequest& request) const {
    if (site_.app_origin.empty()) return std::nullopt;
    const auto origin = first_header(request, "Origin");
    if (origin && *origin != site_.app_origin) return std::nullopt;
    return site_.app_origin;
}

int LocalMediaRegistry::revalidate(const util::Uuid& id, Entry& entry) {
    struct stat st {};
    if (::lstat(entry.path.c_str(), &st) != 0) return 404;
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::canonical(entry.path, ec);
    if (ec) return 404;
    const bool changed = !S_ISREG(st.st_mode) || canonical != entry.path ||
                         static_cast<std::uint64_t>(st.st_size) != entry.size ||
                         !revalidate_media_content(entry.path, entry.mime_type);
    if (changed) {
        // A file that changed in any way loses its registration for good.
        entries_.erase(id);
        return 404;
    }
    return 0;
}

SchemeResponse LocalMediaRegistry::serve(const SchemeRequest& request) {
    const std::optional<std::string> origin = allowed_origin(request);
    const std::optional<util::LocalAccessHold> access = try_access();
    if (!access) return local_media_error_response(403, origin);
    const bool is_get = request.method == "GET";
    if (!is_get && request.method != "HEAD") return local_media_error_response(405, origin);
    std::string_view id_text = path_of(request.uri);
    while (id_text.starts_with('/')) id_text.remove_prefix(1);
    const auto id = util::Uuid::parse(id_text);
    if (!id) return local_media_error_response(400, origin);

    Served served;
    {
        const steady_clock::time_point now = clock_();
        std::lock_guard lock(mutex_);
        if (unusable_) return local_media_error_response(404, origin);
        purge_expired(now);
        auto it = entries_.find(*id);
        if (it == entries_.end()) return local_media_error_response(404, origin);
        if (const int refused = revalidate(*id, it->second); refused != 0) return local_media_error_response(refused, origin);
        it->second.last_used = now;
        served = Served{it->second.path, it->second.mime_type, it->second.size};
    }

    const std::optional<ByteRange> range = resolve_byte_range(served.size, first_header(request, "Range"), is_get);
    if (!range) return unsatisfiable(served.size, origin);
    const std::uint64_t length = range->end - range->start + 1;

    SchemeResponse response;
    if (is_get) {
        const int fd = ::open(served.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) return local_media_error_response(404, origin);
        const bool read = read_exact(fd, range->start, length, response.body);
        ::close(fd);
        if (!read) return local_media_error_response(500, origin);
    }
    response.status = range->partial ? 206 : 200;
    std::vector<Header>& headers = response.headers;
    headers.emplace_back("Content-Type", served.mime_type);
    headers.emplace_back("Content-Length", std::to_string(length));
    headers.emplace_back("Accept-Ranges", "bytes");
    headers.emplace_back("Cache-Control", std::string(kNoStore));
    headers.emplace_back("Pragma", "no-cache");
    add_origin(response, origin);
    headers.emplace_back("Access-Control-Expose-Headers", std::string(kExposedHeaders));
    headers.emplace_back("Cross-Origin-Resource-Policy", std::string(kCrossOrigin));
    headers.emplace_back("X-Content-Type-Options", "nosniff");
    headers.emplace_back("Content-Security-Policy", std::string(kMediaPolicy));
    if (range->partial) {
        headers.emplace_back("Content-Range", "bytes " + std::to_string(range->start) + "-" + std::to_string(range->end) +
                                                  "/" + std::to_string(served.size));
    }
    return response;
}

}  // namespace vantarel::native
