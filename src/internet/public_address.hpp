#pragma once
// The public-address rule: which IPv4 and IPv6 addresses a fetch may reach. Loopback, private, shared,
// link-local, documentation, translation, multicast and reserved ranges are refused; an IPv4-mapped
// IPv6 address is judged as the IPv4 address it carries.

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantarel::internet {

struct IpAddress {
    enum class Family : std::uint8_t { V4, V6 };
    Family family = Family::V4;
    std::array<std::uint8_t, 16> bytes{};  // an IPv4 address uses the first four

    static IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
    static IpAddress v6(const std::array<std::uint8_t, 16>& bytes);
    // Dotted IPv4 or IPv6 text as the system writes it; none for anything else.
    static std::optional<IpAddress> parse(std::string_view text);
    std::string text() const;

    // IPv4 before IPv6, then by the address bytes.
    friend auto operator<=>(const IpAddress&, const IpAddress&) = default;
};

bool is_public_ipv4(const std::array<std::uint8_t, 4>& octets);
bool is_public_address(const IpAddress& address);

}  // namespace vantarel::internet
