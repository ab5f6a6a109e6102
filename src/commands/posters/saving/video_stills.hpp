#pragma once
// The still image of a video poster, downloaded from the video service's image host. The download
// trusts nothing it is given: the host name must resolve to public addresses only, the connection is
// pinned to those addresses, and the answer must be a plain 200 with a JPEG type and at most 2 MiB of
// body before its bytes are inspected as an image. Every refusal simply means "no still image".

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/image_header.hpp"

namespace vantarel::commands {

inline constexpr std::size_t kMaxStillImageBytes = 2'097'152;
inline constexpr std::string_view kStillImageUserAgent = "Vantarel/0.1.207";
inline constexpr std::string_view kStillImageAccept = "image/jpeg";

struct IpAddress {
    enum class Family { V4, V6 };
    Family family = Family::V4;
    std::array<std::uint8_t, 16> bytes{};  // an IPv4 address uses the first four

    static IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
    static IpAddress v6(const std::array<std::uint8_t, 16>& bytes);
    friend auto operator<=>(const IpAddress&, const IpAddress&) = default;
};

// Whether the address is publicly routable. An IPv4-mapped IPv6 address is judged as its IPv4 address.
bool is_public_address(const IpAddress& address);

struct StillImageRequest {
    std::string host;  // for the TLS server name and the Host header
    std::uint16_t port = 443;
    std::string target;  // path and query
    std::vector<IpAddress> addresses;  // the only addresses the connection may use
};

// The head of an answer, and its body piece by piece.
class StillImageResponse {
public:
    virtual ~StillImageResponse() = default;
    virtual std::optional<IpAddress> remote_address() const = 0;
    virtual unsigned status() const = 0;
    virtual std::optional<std::uint64_t> declared_length() const = 0;
    // The raw header value; none when the header is missing.
    virtual std::optional<std::string> content_type() const = 0;
    // Appends the next piece of the body to `into`, at most `limit` bytes of it: false once a read
    // failed or timed out, true with nothing appended at the end of the body.
    virtual bool read_piece(std::vector<std::uint8_t>& into, std::size_t limit) = 0;
};

// The HTTPS client as the download uses it. A client follows no redirect, uses no proxy, keeps no
// connection after the request, connects within 5 s, waits at most 15 s for the head and for each
// piece of the body, and sends the User-Agent and Accept headers above.
class StillImageTransport {
public:
    virtual ~StillImageTransport() = default;
    // The addresses the host name resolves to; none when the lookup fails.
    virtual std::optional<std::vector<IpAddress>> resolve(std::string_view host, std::uint16_t port) = 0;
    // A GET over TLS to one of the request's addresses, answered with the head read; none when the
    // connection, the handshake, the request or the head failed.
    virtual std::unique_ptr<StillImageResponse> get(const StillImageRequest& request) = 0;
};

// The video's still image, or none for any failure on the way.
std::optional<rules::ValidatedImage> fetch_video_still(StillImageTransport& transport, std::string_view video_id);

// The client the saving commands download with. None is installed until the program installs one, so
// nothing but the running program ever reaches the network.
std::shared_ptr<StillImageTransport> installed_still_image_transport();
void install_still_image_transport(std::shared_ptr<StillImageTransport> transport);

}  // namespace vantarel::commands
