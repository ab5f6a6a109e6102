// Hosts: IPv6 in brackets, opaque hosts of non-special schemes, domains through IDNA, and domains that
// end in a number read as IPv4 addresses.

#include <unicode/uidna.h>

#include <cstdio>
#include <memory>
#include <string_view>

#include "url/percent_encoding.hpp"
#include "url/url.hpp"
#include "util/unicode.hpp"

namespace vantarel::url {

namespace {

// The explicit length is needed because the first character is NUL; built from the pointer alone,
// the view would be empty.
constexpr std::string_view kForbiddenHost{"\0\t\n\r #/:<>?@[\\]^|", 17};

bool is_forbidden_host_byte(unsigned char c) {
    return kForbiddenHost.find(static_cast<char>(c)) != std::string_view::npos;
}

// Stricter than the host set by the remaining control characters, "%" and DEL. An opaque host may
// keep its "%", but a domain has been percent-decoded by the time it is tested.
bool is_forbidden_domain_byte(unsigned char c) {
    return is_forbidden_host_byte(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_hex(char c) { return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The caller must have checked that the character is a hex digit; anything else gives a
// meaningless number.
int digit_value(char c) {
    if (is_ascii_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Never returns an empty vector: "" gives one empty part and "a." gives "a" and "". The callers
// rely on this when they use back() unchecked.
std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

// One part of an IPv4 address: decimal, octal with a leading 0, or hex with 0x. Values past 2^32 are
// held at 2^32, which every caller refuses anyway.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
    if (part.empty()) return std::nullopt;
    int radix = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        radix = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        radix = 8;
        part.remove_prefix(1);
    }
    // A bare "0x" counts as zero. A plain "0" does not come this way, since a prefix is cut only
    // from two characters up.
    if (part.empty()) return 0;
    constexpr std::uint64_t kCeiling = std::uint64_t{1} << 32;
    std::uint64_t value = 0;
    for (char c : part) {
        const bool ok = radix == 16 ? is_ascii_hex(c) : radix == 10 ? is_ascii_digit(c) : (c >= '0' && c <= '7');
        if (!ok) return std::nullopt;
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit_value(c));
        // Holding the value here keeps the next multiplication far inside 64 bits, however many
        // digits follow. Once at the ceiling, the value can't fall below it again.
        if (value > kCeiling) value = kCeiling;
    }
    return value;
}

// Whether the last label (ignoring one trailing dot) is a number, which makes the host an IPv4 address.
bool ends_in_number(std::string_view domain) {
    std::vector<std::string_view> parts = split_dots(domain);
    if (parts.back().empty()) {
        if (parts.size() == 1) return false;
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    // Digits alone are enough, even where they form no valid number: "09" is bad octal, yet it
    // counts as a number here, so the host is refused as IPv4 and not taken as a domain.
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
    return parse_ipv4_number(last).has_value();
}

Expected<std::uint32_t, UrlError> parse_ipv4(std::string_view input) {
    std::vector<std::string_view> parts = split_dots(input);
    if (parts.back().empty() && parts.size() > 1) parts.pop_back();
    if (parts.size() > 4) return Unexpected(UrlError::InvalidIpv4);
    std::vector<std::uint64_t> numbers;
    for (std::string_view part : parts) {
        auto number = parse_ipv4_number(part);
        if (!number) return Unexpected(UrlError::InvalidIpv4);
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) return Unexpected(UrlError::InvalidIpv4);
    }
    // The last number fills all the bytes that the earlier ones leave. With four parts it must be
    // below 256, with three below 65536, and with one below 2^32.
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit) return Unexpected(UrlError::InvalidIpv4);
    std::uint64_t address = numbers.back();
    // Example: "192.168.1" gives 192 << 24, 168 << 16 and 1 in the low 16 bits, which is
    // 192.168.0.1.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
    return static_cast<std::uint32_t>(address);
}

Expected<Ipv6Address, UrlError> parse_ipv6(std::string_view input) {
    Ipv6Address address{};
    std::size_t piece = 0;
    std::optional<std::size_t> compress;
    std::size_t p = 0;
    // Reads past the end give -1, which no byte can equal, so the look-ahead below needs no bounds
    // checks.
    auto at = [&](std::size_t i) -> int { return i < input.size() ? static_cast<unsigned char>(input[i]) : -1; };
    const auto fail = Unexpected(UrlError::InvalidIpv6);

    // A leading colon is valid only as part of "::". The compression takes up a piece itself, so
    // `compress` is the index just after it.
    if (at(p) == ':') {
        if (at(p + 1) != ':') return fail;
        p += 2;
        compress = ++piece;
    }
    while (at(p) != -1) {
        if (piece == 8) return fail;
        if (at(p) == ':') {
            // A second "::" would leave the number of zeros in each gap undecided.
            if (compress) return fail;
            ++p;
            compress = ++piece;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && at(p) != -1 && is_ascii_hex(static_cast<char>(at(p)))) {
            value = value * 16 + static_cast<unsigned>(digit_value(static_cast<char>(at(p))));
            ++p;
            ++length;
        }
        if (at(p) == '.') {
            // An embedded IPv4 address fills the last two pieces.
            if (length == 0) return fail;
            // The digits just read as hex are really the first decimal number, so the position
            // goes back to read them again. Two pieces must still be free, hence the limit of 6.
            p -= length;
            if (piece > 6) return fail;
            std::size_t numbers_seen = 0;
            while (at(p) != -1) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (at(p) == '.' && numbers_seen < 4)
                        ++p;
                    else
                        return fail;
                }
                if (at(p) == -1 || !is_ascii_digit(static_cast<char>(at(p)))) return fail;
                while (at(p) != -1 && is_ascii_digit(static_cast<char>(at(p)))) {
                    const unsigned number = static_cast<unsigned>(at(p) - '0');
                    // Being unset marks the first digit. A zero followed by another digit is
                    // refused, so "0" passes and "01" does not.
                    if (!ipv4_piece)
                        ipv4_piece = number;
                    else if (*ipv4_piece == 0)
                        return fail;
                    else
                        ipv4_piece = *ipv4_piece * 10 + number;
                    if (*ipv4_piece > 255) return fail;
                    ++p;
                }
                // Two numbers share a piece: 192 and then 168 give 0xC0 * 0x100 + 0xA8 = 0xC0A8.
                // The index moves on after the second and the fourth.
                address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4) ++piece;
            }
            if (numbers_seen != 4) return fail;
            break;
        }
        if (at(p) == ':') {
            ++p;
            // A single colon at the end is refused, as in "1:". In "1::" another colon follows,
            // and the next round takes it as the compression.
            if (at(p) == -1) return fail;
        } else if (at(p) != -1) {
            return fail;
        }
        address[piece] = static_cast<std::uint16_t>(value);
        ++piece;
    }
    if (compress) {
        // The pieces after the "::" move to the end, last one first, and the zeros move into the
        // gap. For "::1", `compress` is 1 and `piece` is 2, so one swap carries the 1 from index 1
        // to index 7.
        std::size_t swaps = piece - *compress;
        piece = 7;
        while (piece != 0 && swaps > 0) {
            std::swap(address[piece], address[*compress + swaps - 1]);
            --piece;
            --swaps;
        }
    } else if (piece != 8) {
        return fail;
    }
    return address;
}

std::string serialize_ipv6(const Ipv6Address& address) {
    // The first longest run of two or more zero pieces is written as "::".
    std::optional<std::size_t> compress;
    // Starting at 1 means that a lone zero piece is never compressed, and the strict comparison
    // below keeps the earlier of two equal runs.
    std::size_t best = 1;
    for (std::size_t i = 0; i < 8;) {
        if (address[i] != 0) {
            ++i;
            continue;
        }
        std::size_t run = 0;
        while (i + run < 8 && address[i + run] == 0) ++run;
        if (run > best) {
            best = run;
            compress = i;
        }
        i += run;
    }
    std::string out = "[";
    bool ignore_zero = false;
    for (std::size_t i = 0; i < 8; ++i) {
        if (ignore_zero && address[i] == 0) continue;
        // Only the chosen run is skipped; later zeros are written out, so 1:0:0:2:0:0:3:4 becomes
        // "1::2:0:0:3:4".
        ignore_zero = false;
        if (compress == i) {
            // Past the start, the piece before has already written one colon, so a single one
            // completes the "::".
            out += i == 0 ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(address[i]));
        out += hex;
        if (i != 7) out += ':';
    }
    out += ']';
    return out;
}

struct IdnaCloser {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// Opened on first use and kept for the life of the process. A failed opening is kept too: every
// later call then returns null, and domains that need IDNA are refused.
const UIDNA* browser_idna() {
    static const std::unique_ptr<UIDNA, IdnaCloser> idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        const uint32_t options =
            UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE;
        UIDNA* opened = uidna_openUTS46(options, &status);
        return std::unique_ptr<UIDNA, IdnaCloser>(U_SUCCESS(status) ? opened : nullptr);
    }();
    return idna.get();
}

// The errors ICU reports for the checks the browser profile turns off.
constexpr uint32_t kIgnoredIdnaErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                        UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                        UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

// Setting bit 0x20 folds case, so "XN--" is found as well. Such labels are ASCII already but still
// have to be decoded and checked.
bool needs_idna(std::string_view domain) {
    for (unsigned char c : domain) {
        if (c >= 0x80) return true;
    }
    for (std::string_view label : split_dots(domain)) {
        if (label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' && label[2] == '-' &&
            label[3] == '-') {
            return true;
        }
    }
    return false;
}

}  // namespace

Expected<std::string, UrlError> domain_to_ascii(std::string_view domain) {
    std::string result;
    if (!needs_idna(domain)) {
        // Plain ASCII without punycode labels: the mapping only lower-cases.
        result.assign(domain);
        for (char& c : result) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
    } else {
        const UIDNA* idna = browser_idna();
        if (idna == nullptr) return Unexpected(UrlError::InvalidDomain);
        result.resize(domain.size() * 4 + 64);
        for (int attempt = 0; attempt < 2; ++attempt) {
            UErrorCode status = U_ZERO_ERROR;
            UIDNAInfo info = UIDNA_INFO_INITIALIZER;
            const int32_t length =
                uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), result.data(),
                                       static_cast<int32_t>(result.size()), &info, &status);
            // On overflow ICU reports the length it needs, so the second attempt gets a buffer of
            // that size. A second overflow counts as a failure below.
            if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
                result.resize(static_cast<std::size_t>(length));
                continue;
            }
            if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0) {
                return Unexpected(UrlError::InvalidDomain);
            }
            result.resize(static_cast<std::size_t>(length));
            break;
        }
    }
    if (result.empty()) return Unexpected(UrlError::InvalidDomain);
    // Tested after the mapping, because IDNA can turn other characters into forbidden ASCII ones:
    // a full-width slash becomes "/".
    for (unsigned char c : result) {
        if (is_forbidden_domain_byte(c)) return Unexpected(UrlError::InvalidHost);
    }
    return result;
}

Expected<Host, UrlError> parse_host(std::string_view input, bool opaque) {
    // Brackets are looked at before `opaque`, so IPv6 is read the same way for special and
    // non-special schemes. "[]" passes this test and is refused by the parser, which finds no
    // pieces.
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') return Unexpected(UrlError::InvalidIpv6);
        return Host{VANTAREL_TRY(parse_ipv6(input.substr(1, input.size() - 2)))};
    }
    if (opaque) {
        std::string text;
        // An empty opaque host is accepted; only the domain path below insists on a name.
        for (unsigned char c : input) {
            if (is_forbidden_host_byte(c)) return Unexpected(UrlError::InvalidHost);
            detail::append_encoded(text, c, detail::EncodeSet::C0Control);
        }
        return Host{Host::Opaque{std::move(text)}};
    }
    if (input.empty()) return Unexpected(UrlError::HostMissing);
    // Percent-decoding comes first because one character may be spread over several escapes:
    // "%C3%A9" has to become two bytes before they can be read as "é".
    const std::string domain = util::utf8_lossy(percent_decode(input));
    std::string ascii = VANTAREL_TRY(domain_to_ascii(domain));
    // Asked of the mapped name, since full-width digits become ASCII digits only in the mapping.
    if (ends_in_number(ascii)) return Host{VANTAREL_TRY(parse_ipv4(ascii))};
    return Host{Host::Domain{std::move(ascii)}};
}

std::string Host::serialize() const {
    if (const auto* domain = std::get_if<Domain>(&value)) return domain->name;
    if (const auto* ipv4 = std::get_if<std::uint32_t>(&value)) {
        return std::to_string(*ipv4 >> 24) + '.' + std::to_string((*ipv4 >> 16) & 0xFF) + '.' +
               std::to_string((*ipv4 >> 8) & 0xFF) + '.' + std::to_string(*ipv4 & 0xFF);
    }
    if (const auto* ipv6 = std::get_if<Ipv6Address>(&value)) return serialize_ipv6(*ipv6);
    if (const auto* opaque = std::get_if<Opaque>(&value)) return opaque->text;
    return {};
}

}  // namespace vantarel::url
