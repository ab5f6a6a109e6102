#pragma once
// Web addresses parsed and written the way browsers do (the WHATWG URL rules): schemes and their default
// ports, userinfo, domains through IDNA (UTS #46), IPv4 in all its number forms, IPv6, opaque hosts,
// percent-encoding, dot segments, Windows drive letters in file addresses, query and fragment.
//
// Input is UTF-8; ill-formed bytes count as U+FFFD, as a browser's decoder would make them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "util/expected.hpp"

namespace vantarel::url {

// Why an address did not parse.
enum class UrlError : std::uint8_t {
    MissingScheme,   // no scheme and no base address to resolve against
    HostMissing,     // a special scheme with an empty host, or credentials without a host
    InvalidHost,     // a forbidden code point in the host
    InvalidDomain,   // the domain failed IDNA processing
    InvalidIpv4,     // a host that ends in a number but is no IPv4 address
    InvalidIpv6,     // a bracketed host that is no IPv6 address, or an unclosed bracket
    InvalidPort,     // a port that is not a number
    PortOutOfRange,  // a port above 65535
};

using Ipv6Address = std::array<std::uint16_t, 8>;

// A parsed host. Domains are in their ASCII form; an empty host occurs only in file addresses.
struct Host {
    struct Domain {
        std::string name;
        friend bool operator==(const Domain&, const Domain&) = default;
    };
    struct Opaque {
        std::string text;  // already percent-encoded
        friend bool operator==(const Opaque&, const Opaque&) = default;
    };
    struct Empty {
        friend bool operator==(const Empty&, const Empty&) = default;
    };
    std::variant<Domain, std::uint32_t, Ipv6Address, Opaque, Empty> value;

    // Dotted decimal for IPv4, bracketed shortest form for IPv6, the text otherwise.
    std::string serialize() const;
    friend bool operator==(const Host&, const Host&) = default;
};

class Url {
public:
    // Lower-case, without the ':'.
    std::string_view scheme() const { return scheme_; }
    bool has_credentials() const { return !username_.empty() || !password_.empty(); }
    bool has_host() const { return host_.has_value(); }
    const std::optional<Host>& host() const { return host_; }
    // The serialised host; empty when there is none.
    std::string host_str() const;
    // None when absent or equal to the scheme's default port.
    std::optional<std::uint16_t> port() const { return port_; }
    bool has_opaque_path() const { return std::holds_alternative<std::string>(path_); }
    // The serialised path: the opaque path as it stands, or "/" before each segment.
    std::string path() const;
    // Without the leading '?' or '#'; none when absent (an empty one is present).
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }

    std::string href() const;

    friend bool operator==(const Url&, const Url&) = default;

private:
    friend class Parser;
    std::string scheme_;
    std::string username_;
    std::string password_;
    std::optional<Host> host_;
    std::optional<std::uint16_t> port_;
    std::variant<std::vector<std::string>, std::string> path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

// Parses `input` on its own, or resolved against `base`.
Expected<Url, UrlError> parse(std::string_view input, const Url* base = nullptr);

// The default port of a special scheme ("http" → 80), none for every other scheme and for "file".
std::optional<std::uint16_t> default_port(std::string_view scheme);

// The host rules on their own: `opaque` for the hosts of non-special schemes.
Expected<Host, UrlError> parse_host(std::string_view input, bool opaque);

// Domain to ASCII with the browser profile of UTS #46 (no hyphen checks, no STD3 rules, no length
// checks; bidi and joiner checks on; non-transitional).
Expected<std::string, UrlError> domain_to_ascii(std::string_view domain);

// Every "%XY" with two hex digits replaced by its byte; other bytes as they are.
std::string percent_decode(std::string_view text);

// The name-value pairs of an application/x-www-form-urlencoded text: split at '&', empty pieces
// skipped, the first '=' separates, '+' is a space, then percent-decoded (ill-formed UTF-8 → U+FFFD).
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view text);

}  // namespace vantarel::url
