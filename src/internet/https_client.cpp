/*
 * Fetches public HTTPS resources with libcurl and follows redirects itself, so that every hop
 * passes the same address checks. HttpsClient::request runs one hop per round: it checks the
 * address, looks the host up once, requires every answer to be admitted, pins curl to those
 * answers and performs the transfer. The curl callbacks share a Hop, where they note why they
 * ended a transfer; request reads that note before curl's own result code. The final answer goes
 * to a ResponseHandler, which collects it in memory or writes it to a new file.
 */
#include "internet/https_client.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

#include "url/internet_world_url.hpp"
#include "util/app_version.hpp"
#include "util/saturating.hpp"

namespace vantarel::internet {

std::string user_agent() { return "Vantarel/" + std::string(util::app_version()); }

namespace {

// Must have run before the first easy handle is made; the once flag lets several threads construct
// clients at the same time.
void ensure_curl_initialised() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// 304 is left out on purpose: it is a final answer, which MemoryHandler reports as not modified.
bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string_view trim_ows(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // The end is also stripped of CR and LF, because curl delivers each header line with its line
    // ending.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// The name must be given in lower case and without the colon. Requiring the colon right after it
// keeps "content-type-x:" from matching "content-type", and the size test keeps that index inside
// the line.
bool header_name_is(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || line[name.size()] != ':') return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (ascii_lower(line[i]) != name[i]) return false;
    return true;
}

// Digits only; a length too large to hold is as good as unlimited (the limits refuse it).
std::optional<std::uint64_t> parse_length(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::numeric_limits<std::uint64_t>::max();
        value = value * 10 + digit;
    }
    return value;
}

// The address bytes are copied in network order, first byte first. A family other than IPv4 and
// IPv6 gives no address, which the callers treat as not allowed or leave out.
std::optional<IpAddress> address_of(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        IpAddress ip;
        std::memcpy(ip.bytes.data(), &in->sin_addr, 4);
        return ip;
    }
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        std::array<std::uint8_t, 16> bytes{};
        std::memcpy(bytes.data(), &in6->sin6_addr, 16);
        return IpAddress::v6(bytes);
    }
    return std::nullopt;
}

std::uint16_t port_of(const sockaddr* address) {
    if (address->sa_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
    if (address->sa_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
    return 0;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;

// On failure the old list stays owned and intact. curl copies the line, so a temporary string may
// be passed.
bool append(List& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) return false;
    (void)list.release();
    // Appending to a non-empty list returns the same head. Without the release above, the reset
    // would free the very list it is about to own.
    list.reset(grown);
    return true;
}

// Why a hop ended before curl finished it.
enum class Stop : std::uint8_t { None, AtHead, Cancelled, Idle, PeerBlocked, Handler };

using Clock = std::chrono::steady_clock;

// One hop's state, shared with curl's callbacks.
struct Hop {
    // The pointers here are borrowed; what they point to has to outlive the transfer.
    CURL* handle = nullptr;
    // Must be sorted, because allowed() searches it by bisection.
    const std::vector<IpAddress>* addresses = nullptr;
    std::function<bool(const IpAddress&)> admits;
    const ConnectObserver* observer = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    ResponseHandler* handler = nullptr;
    std::string url;
    std::chrono::milliseconds idle{};

    // Set by a callback just before it makes curl abort, since curl's result code alone would not
    // tell these cases apart.
    Stop stop = Stop::None;
    // Filled only together with Stop::Handler.
    std::optional<CoreError> failure;
    Clock::time_point last_data{};
    bool waiting = false;  // the request is on its way; the idle clock runs
    long status = 0;
    std::optional<std::string> location, content_type, etag;
    std::optional<std::uint64_t> content_length;
    // Set once a complete head is neither interim nor a redirect. From then on body data is
    // accepted and further header lines count as trailers.
    bool final_answer = false;

    // An address has to pass the admission rule and also be among this hop's lookup answers. It is
    // asked when a socket is opened, before the request is sent and when a head is complete.
    bool allowed(const IpAddress& address) const {
        return admits(address) && std::binary_search(addresses->begin(), addresses->end(), address);
    }
    bool cancelled() const { return cancel && cancel->load(std::memory_order_relaxed); }
};

// Runs before curl connects, so a refused address is never contacted. It records no stop reason:
// if no connection comes about, the hop ends as a network failure.
curl_socket_t open_socket(void* data, curlsocktype purpose, curl_sockaddr* address) {
    auto& hop = *static_cast<Hop*>(data);
    const auto ip = address_of(&address->addr);
    if (purpose != CURLSOCKTYPE_IPCXN || !ip || !hop.allowed(*ip)) return CURL_SOCKET_BAD;
    if (hop.observer && *hop.observer) (*hop.observer)(*ip, port_of(&address->addr));
    // Close-on-exec keeps the socket from being inherited by programs this process starts.
    const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    return fd < 0 ? CURL_SOCKET_BAD : fd;
}

// The connection stands; nothing has been sent yet.
int before_request(void* data, char* primary_ip, char*, int, int) {
    auto& hop = *static_cast<Hop*>(data);
    const auto ip = IpAddress::parse(primary_ip ? primary_ip : "");
    if (!ip || !hop.allowed(*ip)) {
        hop.stop = Stop::PeerBlocked;
        return CURL_PREREQFUNC_ABORT;
    }
    // The idle clock starts only now. Connecting and the TLS handshake are covered by curl's
    // connect timeout instead.
    hop.waiting = true;
    hop.last_data = Clock::now();
    return CURL_PREREQFUNC_OK;
}

// curl calls this repeatedly even while nothing arrives, which is how a cancellation or a silent
// server gets noticed. A nonzero return aborts the transfer.
int on_progress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& hop = *static_cast<Hop*>(data);
    if (hop.cancelled()) {
        hop.stop = Stop::Cancelled;
        return 1;
    }
    // Measures the time since the last header or body data, not the whole transfer: with a limit
    // of 10 seconds, a body arriving in pieces every 9 seconds is not cut off.
    if (hop.waiting && Clock::now() - hop.last_data > hop.idle) {
        hop.stop = Stop::Idle;
        return 1;
    }
    return 0;
}

// Every answer's head is checked here once complete: the peer first, then whether it is a redirect
// (whose body is never read) or the final answer, which goes to the handler.
bool finish_head(Hop& hop) {
    char* primary = nullptr;
    curl_easy_getinfo(hop.handle, CURLINFO_PRIMARY_IP, &primary);
    const auto ip = IpAddress::parse(primary ? primary : "");
    if (!ip || !hop.allowed(*ip)) {
        hop.stop = Stop::PeerBlocked;
        return false;
    }
    if (is_redirect(hop.status)) {
        hop.stop = Stop::AtHead;
        return false;
    }
    // Set before the handler is asked, so that request can tell a head the handler was content
    // with from a redirect; both end with Stop::AtHead.
    hop.final_answer = true;
    ResponseHead head{hop.status, hop.url, hop.content_length, hop.content_type, hop.etag};
    auto wanted = hop.handler->head(head);
    if (!wanted) {
        hop.stop = Stop::Handler;
        hop.failure.emplace(std::move(wanted).error());
        return false;
    }
    // The handler needs no body. The transfer is cut here, and request still counts the hop as a
    // success.
    if (!*wanted) {
        hop.stop = Stop::AtHead;
        return false;
    }
    return true;
}

// curl passes one complete header line per call, without a terminating zero. Returning anything
// but the full length aborts the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& hop = *static_cast<Hop*>(user);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    hop.last_data = Clock::now();
    if (hop.final_answer) return length;  // trailers after a chunked body change nothing
    if (line.starts_with("HTTP/")) {
        // A new answer (an interim 1xx answer comes before the real one).
        long status = 0;
        curl_easy_getinfo(hop.handle, CURLINFO_RESPONSE_CODE, &status);
        hop.status = status;
        // Fields of an earlier answer must not carry over: a length sent with an interim answer
        // would otherwise be taken for that of the real one.
        hop.location.reset();
        hop.content_type.reset();
        hop.etag.reset();
        hop.content_length.reset();
        return length;
    }
    if (line == "\r\n" || line == "\n") {
        // The blank line after an interim answer ends only that answer. For 100 followed by 200,
        // finish_head runs once, at the blank line after the 200.
        if (hop.status >= 100 && hop.status < 200) return length;
        return finish_head(hop) ? length : 0;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return length;
    // Copied, because curl's buffer is only valid during this call. If a field occurs twice, the
    // later value replaces the earlier one.
    const std::string value(trim_ows(line.substr(colon + 1)));
    if (header_name_is(line, "location"))
        hop.location = value;
    else if (header_name_is(line, "content-type"))
        hop.content_type = value;
    else if (header_name_is(line, "etag"))
        hop.etag = value;
    else if (header_name_is(line, "content-length"))
        hop.content_length = parse_length(value);
    return length;
}

// Returning less than the given length makes curl stop with a write error; request then finds the
// actual reason in the hop.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& hop = *static_cast<Hop*>(user);
    const std::size_t length = size * count;
    hop.last_data = Clock::now();
    if (hop.cancelled()) {
        hop.stop = Stop::Cancelled;
        return 0;
    }
    // Body bytes are refused until a final head has been accepted, so no handler sees a piece
    // before its head.
    if (!hop.final_answer) return 0;
    auto taken = hop.handler->piece(util::ByteView(reinterpret_cast<const std::uint8_t*>(data), length));
    if (!taken) {
        hop.stop = Stop::Handler;
        hop.failure.emplace(std::move(taken).error());
        return 0;
    }
    return length;
}

// Builds one curl resolve entry. For port 443, an IPv4 answer a and an IPv6 answer b it reads
// host:443:a,[b]; the brackets keep the colons of an IPv6 address apart from the separators.
std::string resolve_entry(std::string_view host, std::uint16_t port, const std::vector<IpAddress>& addresses) {
    std::string entry = std::string(host) + ":" + std::to_string(port) + ":";
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        if (i) entry += ",";
        const bool v6 = addresses[i].family == IpAddress::Family::V6;
        entry += v6 ? "[" + addresses[i].text() + "]" : addresses[i].text();
    }
    return entry;
}

std::string lower_ascii(std::string text) {
    for (char& c : text) c = ascii_lower(c);
    return text;
}

using util::saturating_add;

// Collects a 200 answer in memory up to a limit, or notes a 304. Other statuses are network
// failures.
class MemoryHandler final : public ResponseHandler {
public:
    explicit MemoryHandler(std::uint64_t max_bytes) : max_(max_bytes) {}

    Result<bool> head(const ResponseHead& head) override {
        // Stored before the status is looked at, because a 304 outcome carries the final address
        // too.
        final_url_ = head.final_url;
        if (head.status == 304) {
            not_modified_ = true;
            return false;
        }
        if (head.status != 200) return fail(ErrorKind::InternetWorldNetwork);
        // Refuses a declared length above the limit before any body is read. This also bounds the
        // reservation made from that length below.
        if (head.content_length && *head.content_length > max_) return fail(ErrorKind::WorldPackageTooLarge);
        fetched_.final_url = head.final_url;
        fetched_.etag = visible_ascii(head.etag);
        const auto type = visible_ascii(head.content_type);
        // A missing type, or one with bytes that are not visible ASCII, becomes the default type.
        fetched_.content_type = type ? lower_ascii(*type) : std::string(kDefaultContentType);
        if (head.content_length) fetched_.body.reserve(static_cast<std::size_t>(*head.content_length));
        return true;
    }

    Result<void> piece(util::ByteView bytes) override {
        // Counts the bytes that actually arrived, since the declared length may be absent. A piece
        // that would exceed the limit is refused whole.
        if (saturating_add(fetched_.body.size(), bytes.size()) > max_) return fail(ErrorKind::WorldPackageTooLarge);
        fetched_.body.insert(fetched_.body.end(), bytes.begin(), bytes.end());
        return {};
    }

    // Moves the result out, so it may be called once, and only after the request succeeded.
    FetchOutcome outcome() && {
        if (not_modified_) return NotModified{std::move(final_url_)};
        return std::move(fetched_);
    }

private:
    std::uint64_t max_;
    bool not_modified_ = false;
    std::string final_url_;
    Fetched fetched_;
};

// Writes a 200 answer to a new file. The file is opened only when such a head arrives, so a 404 or
// 410 creates none and is reported as not published.
class FileHandler final : public ResponseHandler {
public:
    FileHandler(const std::filesystem::path& destination, std::uint64_t max_bytes)
        : destination_(destination), max_(max_bytes) {}
    ~FileHandler() override {
        // Closes the file when a transfer fails; after finish() has given the descriptor up,
        // nothing is left to do.
        if (fd_ >= 0) ::close(fd_);
    }
    FileHandler(const FileHandler&) = delete;
    FileHandler& operator=(const FileHandler&) = delete;

    Result<bool> head(const ResponseHead& head) override {
        if (head.status == 404 || head.status == 410) {
            not_published_ = true;
            return false;
        }
        if (head.status != 200) return fail(ErrorKind::InternetWorldNetwork);
        if (head.content_length && *head.content_length > max_) return fail(ErrorKind::WorldPackageTooLarge);
        downloaded_.final_url = head.final_url;
        downloaded_.etag = visible_ascii(head.etag);
        // A new file only: an existing one is neither truncated nor reused.
        fd_ = ::open(destination_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd_ < 0) return fail(ErrorKind::InternetWorldNetwork);
        return true;
    }

    Result<void> piece(util::ByteView bytes) override {
        total_ = saturating_add(total_, bytes.size());
        // Checked before writing, so the file never grows past the limit.
        if (total_ > max_) return fail(ErrorKind::WorldPackageTooLarge);
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            if (written <= 0) return fail(ErrorKind::InternetWorldNetwork);
            // A write may take fewer bytes than offered: if 600 of 1000 are written, the next
            // round offers the remaining 400.
            bytes = bytes.subspan(static_cast<std::size_t>(written));
        }
        return {};
    }

    // To be called after a successful request, when either the file is open or the answer was a
    // 404 or 410.
    Result<DownloadOutcome> finish() {
        if (not_published_) return DownloadOutcome{NotPublished{}};
        // Forces the data to disk first, so that a write error the system had put off is reported
        // as a failure and not as a finished download.
        if (::fsync(fd_) != 0) return fail(ErrorKind::InternetWorldNetwork);
        // The descriptor is given up before closing, so the destructor does not close it a second
        // time even if this close fails.
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0) return fail(ErrorKind::InternetWorldNetwork);
        return DownloadOutcome{std::move(downloaded_)};
    }

private:
    std::filesystem::path destination_;
    std::uint64_t max_;
    std::uint64_t total_ = 0;
    int fd_ = -1;
    bool not_published_ = false;
    Downloaded downloaded_;
};

}  // namespace

// All or nothing: a single control character other than tab, or a byte above 0x7e, discards the
// whole value and not just that character.
std::optional<std::string> visible_ascii(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    for (const char c : *value) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte > 0x7e) return std::nullopt;
    }
    return value;
}

Result<std::vector<IpAddress>> resolve_with_system(std::string_view host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Asking for stream sockets only avoids getting the same address once per socket type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answers = nullptr;
    const std::string name(host);
    const std::string service = std::to_string(port);
    const int status = ::getaddrinfo(name.c_str(), service.c_str(), &hints, &answers);
    // A host that exists but has no addresses is not a failed lookup. The empty list makes request
    // report the host as blocked and not as a network error.
    if (status == EAI_NODATA) return std::vector<IpAddress>{};
    if (status != 0) return fail(ErrorKind::InternetWorldNetwork);
    std::vector<IpAddress> addresses;
    for (const addrinfo* a = answers; a; a = a->ai_next)
        if (auto ip = address_of(a->ai_addr)) addresses.push_back(*ip);
    ::freeaddrinfo(answers);
    return addresses;
}

HttpsClient::HttpsClient(HttpsClientOptions options) : options_(std::move(options)) {
    ensure_curl_initialised();
    if (!options_.resolver) options_.resolver = resolve_with_system;
}

bool HttpsClient::admits(const IpAddress& address) const {
    // Besides public addresses, at most one further address can be admitted, and it must match
    // exactly.
    return is_public_address(address) || (options_.admitted_address && address == *options_.admitted_address);
}

// Success means that the handler received a final head and, if it wanted the body, all of it.
// Redirect answers never reach the handler.
Result<void> HttpsClient::request(std::string_view start, const RequestOptions& options,
                                  ResponseHandler& handler) const {
    std::string current(start);
    // The limit counts requests, not redirects: a limit of 3 allows the first request and two
    // redirects. A limit of 0 sends nothing and returns the network error at the end.
    for (unsigned hop_index = 0; hop_index < options.hop_limit; ++hop_index) {
        if (options.cancel && options.cancel->load()) return fail(ErrorKind::InternetWorldLoadCancelled);
        // Redirect targets come through here as well, so a redirect cannot lead to an address that
        // would be refused as a start.
        const auto checked = url::check_public_https_url(current);
        if (!checked) return fail(ErrorKind::InvalidInternetWorldUrl);
        auto parsed = url::parse(*checked);
        if (!parsed || !parsed->has_host()) return fail(ErrorKind::InvalidInternetWorldUrl);
        const std::string host = parsed->host_str();
        const std::uint16_t port = parsed->port().value_or(443);

        // One lookup per hop; every answer must be admitted, and the connection may use no other.
        auto resolved = options_.resolver(host, port);
        if (!resolved) return Unexpected(std::move(resolved).error());
        std::vector<IpAddress> addresses = std::move(*resolved);
        // The order is needed twice: for removing duplicates next and for the bisection in
        // Hop::allowed.
        std::sort(addresses.begin(), addresses.end());
        addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
        if (addresses.empty()) return fail(ErrorKind::InternetWorldHostBlocked);
        // A single answer that is not admitted blocks the host, even if the others are public;
        // otherwise the outcome would depend on which address curl picks.
        for (const IpAddress& address : addresses)
            if (!admits(address)) return fail(ErrorKind::InternetWorldHostBlocked);

        Easy easy(curl_easy_init());
        if (!easy) return fail(ErrorKind::InternetWorldNetwork);
        // curl and its callbacks keep plain pointers to this object, which lives until the round
        // ends and so longer than the transfer.
        Hop hop;
        hop.handle = easy.get();
        hop.addresses = &addresses;
        hop.admits = [this](const IpAddress& address) { return admits(address); };
        hop.observer = &options_.connect_observer;
        hop.cancel = options.cancel;
        hop.handler = &handler;
        hop.url = *checked;
        hop.idle = options.idle.value_or(options_.limits.idle);
        const auto connect = options.connect.value_or(options_.limits.connect);

        // curl does not copy these lists, so they stay owned here until the transfer is over.
        List pinned, headers, redirected_port;
        const auto moved = options_.default_port_target;
        // Sends connections meant for port 443 to another port while the address and the Host
        // header stay as they were. With a target of 8443 the entry reads host:443::8443, where
        // the empty part keeps the host. The host is pinned for the new port too, because curl
        // looks it up under the port it connects to.
        if (moved && port == 443 &&
            (!append(pinned, resolve_entry(host, *moved, addresses)) ||
             !append(redirected_port, host + ":443::" + std::to_string(*moved))))
            return fail(ErrorKind::InternetWorldNetwork);
        // Pinning makes curl use the addresses checked above instead of doing a lookup of its own,
        // which could give different answers.
        if (!append(pinned, resolve_entry(host, port, addresses)) ||
            !append(headers, "Accept: " + std::string(options.accept)) ||
            (options.if_none_match && !append(headers, "If-None-Match: " + *options.if_none_match)))
            return fail(ErrorKind::InternetWorldNetwork);

        CURL* h = easy.get();
        bool built = true;
        // Remembers whether any option was refused. The transfer must not start then, because a
        // missing option could be one of the checks or callbacks.
        const auto set = [&built](CURLcode code) { built = built && code == CURLE_OK; };
        set(curl_easy_setopt(h, CURLOPT_URL, hop.url.c_str()));
        set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https"));
        set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L));
        set(curl_easy_setopt(h, CURLOPT_PROXY, ""));  // no proxy, and none from the environment
        set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
        set(curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L));
        set(curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L));
        set(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connect.count())));
        set(curl_easy_setopt(h, CURLOPT_USERAGENT, user_agent().c_str()));
        set(curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()));
        set(curl_easy_setopt(h, CURLOPT_RESOLVE, pinned.get()));
        if (redirected_port) set(curl_easy_setopt(h, CURLOPT_CONNECT_TO, redirected_port.get()));
        // Bodies are taken as they come over the wire, so the limits count what was received.
        set(curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L));
        // Larger pieces than the default 16 KiB: fewer calls into the handler for large bodies.
        set(curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024));
        set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
        set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
        if (!options_.ca_file.empty()) set(curl_easy_setopt(h, CURLOPT_CAINFO, options_.ca_file.c_str()));
        set(curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, open_socket));
        set(curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &hop));
        set(curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, before_request));
        set(curl_easy_setopt(h, CURLOPT_PREREQDATA, &hop));
        set(curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L));
        set(curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress));
        set(curl_easy_setopt(h, CURLOPT_XFERINFODATA, &hop));
        set(curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header));
        set(curl_easy_setopt(h, CURLOPT_HEADERDATA, &hop));
        set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body));
        set(curl_easy_setopt(h, CURLOPT_WRITEDATA, &hop));
        if (!built) return fail(ErrorKind::InternetWorldNetwork);

        const CURLcode code = curl_easy_perform(h);
        // The recorded reason comes before curl's code, which only says that some callback
        // aborted.
        switch (hop.stop) {
        case Stop::Cancelled: return fail(ErrorKind::InternetWorldLoadCancelled);
        case Stop::PeerBlocked: return fail(ErrorKind::InternetWorldHostBlocked);
        case Stop::Handler: return Unexpected(std::move(*hop.failure));
        case Stop::Idle: return fail(ErrorKind::InternetWorldNetwork);
        case Stop::AtHead:
        case Stop::None: break;
        }
        if (hop.final_answer) {
            // When the handler stopped at the head, curl reports a write error although all went
            // as wanted, so its code counts only if the transfer ran to its end.
            if (hop.stop == Stop::AtHead || code == CURLE_OK) return {};
            return fail(ErrorKind::InternetWorldNetwork);
        }
        // Neither a final answer nor a redirect: the hop failed earlier, for example while
        // connecting, in the TLS handshake or through a timeout.
        if (hop.stop != Stop::AtHead) return fail(ErrorKind::InternetWorldNetwork);

        // A redirect: the next hop starts again from the address check.
        if (hop_index + 1 == options.hop_limit) return fail(ErrorKind::InternetWorldNetwork);
        if (!hop.location || !visible_ascii(hop.location)) return fail(ErrorKind::InternetWorldNetwork);
        // A relative location is resolved against this hop's address: /b received from /a leads to
        // /b on the same host.
        auto next = url::parse(*hop.location, &*parsed);
        if (!next) return fail(ErrorKind::InvalidInternetWorldUrl);
        current = next->href();
    }
    return fail(ErrorKind::InternetWorldNetwork);
}

// Only failures of the transfer are errors here; an unchanged resource is a normal outcome of its
// own.
Result<FetchOutcome> HttpsClient::fetch_public_resource(const FetchRequest& request,
                                                        const std::atomic<bool>* cancel) const {
    MemoryHandler handler(request.max_bytes);
    RequestOptions options;
    options.accept = request.accept;
    options.if_none_match = request.if_none_match;
    options.cancel = cancel;
    if (auto done = this->request(request.url.href(), options, handler); !done)
        return Unexpected(std::move(done).error());
    return std::move(handler).outcome();
}

Result<DownloadOutcome> HttpsClient::download_public_file(std::string_view address,
                                                          const std::filesystem::path& destination,
                                                          const std::atomic<bool>* cancel) const {
    // Refuses text that is no address at all before a handler is set up; request applies the
    // stricter check for public HTTPS addresses.
    if (!url::parse(address)) return fail(ErrorKind::InvalidInternetWorldUrl);
    // The destination must not exist yet, because the handler only creates new files.
    FileHandler handler(destination, options_.limits.download_bytes);
    RequestOptions options;
    options.accept = kDownloadAccept;
    options.cancel = cancel;
    if (auto done = request(address, options, handler); !done) return Unexpected(std::move(done).error());
    // The download counts as done only after the file was flushed and closed without error.
    return handler.finish();
}

}  // namespace vantarel::internet
