#pragma once
// The one HTTPS client of the program. Every request goes through `HttpsClient::request`, which checks
// the address, resolves the host itself, refuses the host when any answer is not public, pins the
// connection to exactly the checked addresses, checks the connected peer before the request is sent and
// again on the answer, and follows redirects by hand, checking every hop afresh. Nothing outlives a hop:
// each one has its own lookup, handle and connection.
//
// On it stand the in-memory fetch (`fetch_public_resource`) and the download into a file
// (`download_public_file`); the video still of a poster uses `request` directly with its own limits.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "error/result.hpp"
#include "internet/public_address.hpp"
#include "url/url.hpp"
#include "util/bytes.hpp"

namespace vantarel::internet {

// The User-Agent of every request: "Vantarel/" and the program's version.
std::string user_agent();
inline constexpr std::string_view kDefaultContentType = "application/octet-stream";
inline constexpr unsigned kRedirectHopLimit = 6;  // the first request and five redirects
inline constexpr std::uint64_t kMaxDownloadBytes = 1'073'741'824;
inline constexpr std::string_view kDownloadAccept =
    "application/vnd.vantarel.world+json, application/json, application/zip, application/octet-stream";

// The host's addresses; InternetWorldNetwork when the lookup fails (an empty list is no failure).
using Resolver = std::function<Result<std::vector<IpAddress>>(std::string_view host, std::uint16_t port)>;
// The system resolver (getaddrinfo), run in the calling thread.
Result<std::vector<IpAddress>> resolve_with_system(std::string_view host, std::uint16_t port);

struct ClientLimits {
    std::chrono::milliseconds connect{10'000};
    // The longest wait for the next data, for the answer's head and between pieces of the body.
    std::chrono::milliseconds idle{30'000};
    std::uint64_t download_bytes = kMaxDownloadBytes;
};

// Called with every address a connection is opened to, before it is opened.
using ConnectObserver = std::function<void(const IpAddress& address, std::uint16_t port)>;

struct HttpsClientOptions {
    Resolver resolver;  // the program runs the system resolver on its blocking pool
    ClientLimits limits;
    // Test builds only: one loopback address the tests' server listens on, admitted as if public, and
    // the certificate file that replaces the system's store.
    std::optional<IpAddress> admitted_address;
    std::string ca_file;
    ConnectObserver connect_observer;
    // Test builds only: connections meant for port 443 go to this port (the test server's) instead.
    std::optional<std::uint16_t> default_port_target;
};

// The answer that ends the redirect chain, as the caller sees it before its body.
struct ResponseHead {
    long status = 0;
    std::string final_url;  // the normalised address that was answered
    std::optional<std::uint64_t> content_length;
    std::optional<std::string> content_type;  // raw header values, absent when not sent
    std::optional<std::string> etag;
};

// What a caller does with the final answer. `head` decides whether the body is read (false: the
// request ends there); `piece` takes the body as it arrives; a failure of either ends the request
// with that failure.
class ResponseHandler {
public:
    virtual ~ResponseHandler() = default;
    virtual Result<bool> head(const ResponseHead& head) = 0;
    virtual Result<void> piece(util::ByteView bytes) = 0;
};

struct RequestOptions {
    std::string_view accept;
    std::optional<std::string> if_none_match;
    unsigned hop_limit = kRedirectHopLimit;
    // Overrides of the client's limits for one caller (the poster still waits less).
    std::optional<std::chrono::milliseconds> connect;
    std::optional<std::chrono::milliseconds> idle;
    // Checked at every piece and at least once a second; a set flag ends the request with
    // InternetWorldLoadCancelled.
    const std::atomic<bool>* cancel = nullptr;
};

struct FetchRequest {
    url::Url url;
    std::string accept;
    std::uint64_t max_bytes = 0;
    std::optional<std::string> if_none_match;
};

struct Fetched {
    std::vector<std::uint8_t> body;
    std::string final_url;
    std::string content_type;  // lower case; "application/octet-stream" when absent or not visible ASCII
    std::optional<std::string> etag;
};
struct NotModified {
    std::string final_url;
};
using FetchOutcome = std::variant<Fetched, NotModified>;

struct Downloaded {
    std::string final_url;
    std::optional<std::string> etag;
};
struct NotPublished {};
using DownloadOutcome = std::variant<Downloaded, NotPublished>;

// A header value made only of visible ASCII and tabs; none otherwise.
std::optional<std::string> visible_ascii(const std::optional<std::string>& value);

class HttpsClient {
public:
    explicit HttpsClient(HttpsClientOptions options);

    const ClientLimits& limits() const { return options_.limits; }

    // The guarded request: at most `hop_limit` GETs, each hop checked in full; the first answer that
    // is no redirect goes to `handler`.
    Result<void> request(std::string_view url, const RequestOptions& options, ResponseHandler& handler) const;

    // One public resource into memory: 200 gives its body (at most `max_bytes`, else
    // WorldPackageTooLarge), 304 gives NotModified, every other status InternetWorldNetwork.
    Result<FetchOutcome> fetch_public_resource(const FetchRequest& request,
                                               const std::atomic<bool>* cancel = nullptr) const;

    // One public resource streamed into `destination`, which must not exist yet; 404 and 410 give
    // NotPublished and create nothing. The file is forced to disk before success; a failure after it
    // was created leaves what was written.
    Result<DownloadOutcome> download_public_file(std::string_view url, const std::filesystem::path& destination,
                                                 const std::atomic<bool>* cancel = nullptr) const;

private:
    bool admits(const IpAddress& address) const;

    HttpsClientOptions options_;
};

}  // namespace vantarel::internet
