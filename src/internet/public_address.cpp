/*
 * Decides whether an IPv4 or IPv6 address is public by testing it against two tables of refused
 * prefixes, and converts addresses to and from text. An address is public when no prefix in the
 * table for its family covers it, so a range that neither table lists counts as public.
 * IPv4-mapped IPv6 addresses are first reduced to their last four bytes and then go through the
 * IPv4 table.
 */
#include "internet/public_address.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace vantarel::internet {
namespace {

struct Prefix {
    std::array<std::uint8_t, 16> bytes;
    unsigned bits;
};

bool matches(const std::uint8_t* address, const Prefix& prefix) {
    for (unsigned bit = 0; bit < prefix.bits; ++bit) {
        const auto mask = static_cast<std::uint8_t>(0x80u >> (bit % 8));
        if ((address[bit / 8] & mask) != (prefix.bytes[bit / 8] & mask)) return false;
    }
    return true;
}

constexpr Prefix kRefusedV4[] = {
    {{0, 0, 0, 0}, 8},      {{10, 0, 0, 0}, 8},     {{100, 64, 0, 0}, 10}, {{127, 0, 0, 0}, 8},
    {{169, 254, 0, 0}, 16}, {{172, 16, 0, 0}, 12},  {{192, 0, 0, 0}, 24},  {{192, 0, 2, 0}, 24},
    {{192, 88, 99, 0}, 24}, {{192, 168, 0, 0}, 16}, {{198, 18, 0, 0}, 15}, {{198, 51, 100, 0}, 24},
    {{203, 0, 113, 0}, 24}, {{224, 0, 0, 0}, 3},  // 224 and above: multicast, reserved, broadcast
};
// The first 96 zero bits cover ::, ::1 and the IPv4-compatible form.
constexpr Prefix kRefusedV6[] = {
    {{0xff}, 8},
    {{}, 96},
    {{0x00, 0x64, 0xff, 0x9b}, 96},
    {{0x00, 0x64, 0xff, 0x9b, 0x00, 0x01}, 48},
    {{0x01, 0x00}, 64},
    {{0x20, 0x01}, 32},
    {{0x20, 0x01, 0x00, 0x02}, 48},
    {{0x20, 0x01, 0x00, 0x10}, 28},
    {{0x20, 0x01, 0x0d, 0xb8}, 32},
    {{0x20, 0x02}, 16},
    {{0xfc}, 7},
    {{0xfe, 0x80}, 10},
    {{0xfe, 0xc0}, 10},
    {{0x3f, 0xff}, 20},
};
constexpr Prefix kMappedV4 = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff}, 96};

}  // namespace

IpAddress IpAddress::v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    IpAddress address;
    address.bytes[0] = a;
    address.bytes[1] = b;
    address.bytes[2] = c;
    address.bytes[3] = d;
    return address;
}

IpAddress IpAddress::v6(const std::array<std::uint8_t, 16>& bytes) {
    IpAddress address;
    address.family = Family::V6;
    address.bytes = bytes;
    return address;
}

std::optional<IpAddress> IpAddress::parse(std::string_view text) {
    // inet_pton needs a terminated string, which a view does not promise.
    const std::string terminated(text);
    IpAddress address;
    if (inet_pton(AF_INET, terminated.c_str(), address.bytes.data()) == 1) return address;
    address.family = Family::V6;
    if (inet_pton(AF_INET6, terminated.c_str(), address.bytes.data()) == 1) return address;
    return std::nullopt;
}

std::string IpAddress::text() const {
    char buffer[INET6_ADDRSTRLEN] = {};
    inet_ntop(family == Family::V4 ? AF_INET : AF_INET6, bytes.data(), buffer, sizeof buffer);
    return buffer;
}

bool is_public_ipv4(const std::array<std::uint8_t, 4>& octets) {
    return std::none_of(std::begin(kRefusedV4), std::end(kRefusedV4),
                        [&](const Prefix& p) { return matches(octets.data(), p); });
}

bool is_public_address(const IpAddress& address) {
    if (address.family == IpAddress::Family::V4)
        return is_public_ipv4({address.bytes[0], address.bytes[1], address.bytes[2], address.bytes[3]});
    if (matches(address.bytes.data(), kMappedV4))
        return is_public_ipv4({address.bytes[12], address.bytes[13], address.bytes[14], address.bytes[15]});
    return std::none_of(std::begin(kRefusedV6), std::end(kRefusedV6),
                        [&](const Prefix& p) { return matches(address.bytes.data(), p); });
}

}  // namespace vantarel::internet
