#include "diagnostics/url_origin.hpp"

#include <arpa/inet.h>

#include <array>
#include <cstdint>
#include <vector>

namespace vantarel::diagnostics {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
int hex_value(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_special(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
           scheme == "file";
}

// Compressed IPv6 text: the first longest run of two or more zero pieces becomes "::".
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& pieces) {
    int best = -1, best_len = 1;
    for (int i = 0; i < 8;) {
        if (pieces[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && pieces[j] == 0) ++j;
        if (j - i > best_len) best = i, best_len = j - i;
        i = j;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "[";
    for (int i = 0; i < 8; ++i) {
        if (i == best) {
            out += (i == 0) ? "::" : ":";
            i += best_len - 1;
            continue;
        }
        std::string piece;
        std::uint16_t v = pieces[i];
        do {
            piece.insert(piece.begin(), kHex[v & 0xF]);
            v = static_cast<std::uint16_t>(v >> 4);
        } while (v != 0);
        out += piece;
        if (i != 7) out += ":";
    }
    out += "]";
    return out;
}

std::optional<std::string> parse_ipv6(std::string_view inside) {
    const std::string text(inside);
    in6_addr address{};
    if (inet_pton(AF_INET6, text.c_str(), &address) != 1) return std::nullopt;
    std::array<std::uint16_t, 8> pieces{};
    for (int i = 0; i < 8; ++i)
        pieces[i] = static_cast<std::uint16_t>((address.s6_addr[2 * i] << 8) | address.s6_addr[2 * i + 1]);
    return serialize_ipv6(pieces);
}

// One IPv4 part: decimal, 0x hexadecimal or 0-prefixed octal.
std::optional<std::uint64_t> ipv4_number(std::string_view part) {
    if (part.empty()) return std::nullopt;
    int radix = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        radix = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        radix = 8;
        part.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char c : part) {
        const int d = hex_value(c);
        if (d < 0 || d >= radix) return std::nullopt;
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
        if (value > 0xFFFFFFFFull * 256) return std::nullopt;  // already too large for any position
    }
    return value;
}

bool ends_in_number(std::string_view host) {
    std::string_view last = host;
    if (!last.empty() && last.back() == '.') last.remove_suffix(1);
    const auto dot = last.rfind('.');
    if (dot != std::string_view::npos) last = last.substr(dot + 1);
    if (last.empty()) return false;
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && is_digit(c);
    if (all_digits) return true;
    return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
           ipv4_number(last).has_value();
}

// A host whose last label is a number must be a valid IPv4 address.
std::optional<std::string> parse_ipv4(std::string_view host) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '.') {
            parts.push_back(host.substr(start, i - start));
            start = i + 1;
        }
    }
    if (!parts.empty() && parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto n = ipv4_number(part);
        if (!n) return std::nullopt;
        numbers.push_back(*n);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255) return std::nullopt;
    const std::uint64_t last_limit = 1ull << (8 * (5 - numbers.size()));
    if (numbers.back() >= last_limit) return std::nullopt;
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    return std::to_string((address >> 24) & 0xFF) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool forbidden_domain_byte(unsigned char c) {
    if (c <= 0x20 || c == 0x7F) return true;
    switch (c) {
    case '#': case '%': case '/': case ':': case '<': case '>': case '?': case '@': case '[': case '\\':
    case ']': case '^': case '|': return true;
    default: return false;
    }
}

// The host of a special URL: IPv6, IPv4 or an ASCII domain (lower-cased). Names outside ASCII would
// need the IDNA mapping; they are refused, which the redaction shows as a redacted URL.
std::optional<std::string> parse_special_host(std::string_view input) {
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']') return std::nullopt;
        return parse_ipv6(input.substr(1, input.size() - 2));
    }
    auto decoded = percent_decode(input);
    if (!decoded || decoded->empty()) return std::nullopt;
    std::string domain;
    for (char c : *decoded) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || forbidden_domain_byte(u)) return std::nullopt;
        domain.push_back(lower(c));
    }
    if (ends_in_number(domain)) return parse_ipv4(domain);
    return domain;
}

std::optional<std::string> parse_opaque_host(std::string_view input) {
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']') return std::nullopt;
        return parse_ipv6(input.substr(1, input.size() - 2));
    }
    for (char c : input) {
        const auto u = static_cast<unsigned char>(c);
        if (u != '%' && forbidden_domain_byte(u)) return std::nullopt;
    }
    return std::string(input);
}

}  // namespace

std::optional<UrlOrigin> parse_url_origin(std::string_view text) {
    // Leading and trailing C0 controls and spaces are not part of a URL; tabs and line breaks inside
    // are dropped.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
    std::string input;
    for (char c : text)
        if (c != '\t' && c != '\n' && c != '\r') input.push_back(c);

    const auto colon = input.find(':');
    if (colon == std::string::npos || colon == 0 || !is_alpha(input[0])) return std::nullopt;
    UrlOrigin origin;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = input[i];
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
        origin.scheme.push_back(lower(c));
    }
    std::string_view rest = std::string_view(input).substr(colon + 1);
    const bool special = is_special(origin.scheme);
    const auto is_slash = [&](char c) { return c == '/' || (special && c == '\\'); };

    if (special) {
        while (!rest.empty() && is_slash(rest.front())) rest.remove_prefix(1);
        if (origin.scheme == "file") {
            // file: the host runs to the next slash; none or "localhost" means no host.
            std::size_t end = 0;
            while (end < rest.size() && !is_slash(rest[end]) && rest[end] != '?' && rest[end] != '#') ++end;
            std::string_view host = rest.substr(0, end);
            if (host.empty()) return origin;
            auto parsed = parse_special_host(host);
            if (!parsed) return std::nullopt;
            if (*parsed != "localhost") origin.host = *parsed;
            return origin;
        }
    } else {
        if (rest.size() < 2 || rest[0] != '/' || rest[1] != '/') return origin;  // no authority, no host
        rest.remove_prefix(2);
    }

    std::size_t end = 0;
    while (end < rest.size() && !is_slash(rest[end]) && rest[end] != '?' && rest[end] != '#') ++end;
    std::string_view authority = rest.substr(0, end);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

    std::string_view host = authority;
    std::string_view port;
    bool in_brackets = false;
    for (std::size_t i = 0; i < authority.size(); ++i) {
        if (authority[i] == '[') in_brackets = true;
        if (authority[i] == ']') in_brackets = false;
        if (authority[i] == ':' && !in_brackets) {
            host = authority.substr(0, i);
            port = authority.substr(i + 1);
            break;
        }
    }
    if (!port.empty()) {
        std::uint32_t value = 0;
        for (char c : port) {
            if (!is_digit(c)) return std::nullopt;
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
            if (value > 65535) return std::nullopt;
        }
    }
    if (special) {
        auto parsed = parse_special_host(host);
        if (!parsed) return std::nullopt;
        origin.host = *parsed;
    } else {
        auto parsed = parse_opaque_host(host);
        if (!parsed) return std::nullopt;
        origin.host = *parsed;
    }
    return origin;
}

}  // namespace vantarel::diagnostics
