#pragma once
// Internal to src/json: the token scanners shared by the value parser (parse.cpp) and the pull reader
// (text_reader.cpp), so both report the same texts at the same positions. Not part of the public interface.
//
// Position convention (see text_reader.hpp): a failure "at" an index reports the line/column of that byte
// offset; "error" uses the index where reading stopped, "peek error" one byte further (clamped to the end).

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json/number.hpp"
#include "json/parse.hpp"
#include "json/value.hpp"

namespace vantarel::json::detail {

// The reader's fixed texts.
inline constexpr const char* kEofList = "EOF while parsing a list";
inline constexpr const char* kEofObject = "EOF while parsing an object";
inline constexpr const char* kEofString = "EOF while parsing a string";
inline constexpr const char* kEofValue = "EOF while parsing a value";
inline constexpr const char* kExpectedColon = "expected `:`";
inline constexpr const char* kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr const char* kExpectedObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr const char* kExpectedIdent = "expected ident";
inline constexpr const char* kExpectedValue = "expected value";
inline constexpr const char* kInvalidEscape = "invalid escape";
inline constexpr const char* kInvalidNumber = "invalid number";
inline constexpr const char* kNumberOutOfRange = "number out of range";
inline constexpr const char* kInvalidUnicode = "invalid unicode code point";
inline constexpr const char* kControlCharacter = "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr const char* kKeyMustBeString = "key must be a string";
inline constexpr const char* kLoneLeadingSurrogate = "lone leading surrogate in hex escape";
inline constexpr const char* kTrailingComma = "trailing comma";
inline constexpr const char* kTrailingCharacters = "trailing characters";
inline constexpr const char* kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
inline constexpr const char* kRecursionLimit = "recursion limit exceeded";
inline constexpr const char* kNotFinite = "JSON numbers must be finite";

// Line and column of a byte offset: 1-based line, column = bytes since the last line feed.
Position position_of(std::string_view text, std::size_t index);

// A failure noticed by a scanner: fixed text and the byte offset its position is computed from.
struct Failure {
    const char* message = nullptr;
    std::size_t index = 0;
};

struct Scan {
    const char* begin;  // start of the whole text (positions are relative to it)
    const char* p;      // current byte
    const char* end;

    std::size_t index() const { return static_cast<std::size_t>(p - begin); }
    std::size_t peek_index() const { return std::min<std::size_t>(index() + 1, static_cast<std::size_t>(end - begin)); }

    // Failure at the current index ("error") or one byte further ("peek error").
    bool fail(Failure& f, const char* message) const {
        f = {message, index()};
        return false;
    }
    bool peek_fail(Failure& f, const char* message) const {
        f = {message, peek_index()};
        return false;
    }

    // Skips space, tab, LF, CR; returns false at the end of input. Compact text has no space between
    // tokens, so that case is tested inline first.
    bool skip_ws() {
        if (p != end && static_cast<unsigned char>(*p) > ' ') return true;
        return skip_ws_loop();
    }
    bool skip_ws_loop() {
        while (p != end) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c > ' ' || (c != ' ' && c != '\n' && c != '\t' && c != '\r')) return true;
            ++p;
        }
        return false;
    }
};

inline bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

inline int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

inline void push_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        char b[2] = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(b, 2);
    } else if (cp < 0x10000) {
        char b[3] = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                     static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(b, 3);
    } else {
        char b[4] = {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                     static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(b, 4);
    }
}

// Length of the valid UTF-8 sequence starting at p (first byte >= 0x80), or 0 when it is not valid.
inline std::size_t utf8_sequence(const unsigned char* p, const unsigned char* end) {
    const unsigned char c = p[0];
    const std::size_t left = static_cast<std::size_t>(end - p);
    auto cont = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) return (left >= 2 && cont(p[1])) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3) return 0;
        const unsigned char b = p[1];
        if (c == 0xE0 && (b < 0xA0 || b > 0xBF)) return 0;
        if (c == 0xED && (b < 0x80 || b > 0x9F)) return 0;
        if (!cont(b) || !cont(p[2])) return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4) return 0;
        const unsigned char b = p[1];
        if (c == 0xF0 && (b < 0x90 || b > 0xBF)) return 0;
        if (c == 0xF4 && (b < 0x80 || b > 0x8F)) return 0;
        if (!cont(b) || !cont(p[2]) || !cont(p[3])) return 0;
        return 4;
    }
    return 0;
}

// Whether a whole byte string is valid UTF-8.
bool valid_utf8(std::string_view s);

// The bytes of a text of one to seven bytes in one word, read without touching a byte past its end: the
// first and last four (overlapping) from four bytes on, else the first, middle and last with `fill` in
// the other lanes. A test of all eight lanes then tests exactly the text's bytes.
inline std::uint64_t short_text_word(const char* p, std::size_t n, unsigned char fill) {
    if (n >= 4) {
        std::uint32_t head = 0;
        std::uint32_t tail = 0;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + n - 4, 4);
        return head | (std::uint64_t{tail} << 32);
    }
    const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
    return (0x0101010101010101ULL * fill & ~std::uint64_t{0xFFFFFF}) | byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
}

// Pointer forms of the texts of number.hpp, for the writers: each writes at p, which must have room for
// kMaxNumberText bytes (numbers) or escaped_size(s) bytes (strings), and returns the end of what it wrote.
inline constexpr std::size_t kMaxNumberText = 40;
// Shortest digits that read back to `v` (finite), positional for decimal exponents -5..15 with ".0" for
// whole numbers, scientific otherwise. Zero is "0.0", negative zero "-0.0".
char* write_float(char* p, double v, ExponentForm form);
char* write_ecmascript(char* p, double v);
std::size_t escaped_size(std::string_view s);
char* write_escaped(char* p, std::string_view s);

// The high bit of each byte < 0x20, '"', '\\' or >= 0x80 among 8 bytes (read little-endian). Bytes above
// the first such byte may be marked falsely (a borrow runs upward), so only the lowest mark is exact.
inline std::uint64_t special8(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const std::uint64_t lt20 = (w - ones * 0x20) & ~w;
    const std::uint64_t q = w ^ (ones * '"');
    const std::uint64_t bs = w ^ (ones * '\\');
    const std::uint64_t zq = (q - ones) & ~q;
    const std::uint64_t zb = (bs - ones) & ~bs;
    return (lt20 | zq | zb | w) & highs;
}

// Decodes the escape after a backslash (s.p at the byte after it) into out.
inline bool scan_escape(Scan& s, std::string& out, Failure& f) {
    if (s.p == s.end) return s.fail(f, kEofString);
    const char c = *s.p++;
    switch (c) {
    case '"': out.push_back('"'); return true;
    case '\\': out.push_back('\\'); return true;
    case '/': out.push_back('/'); return true;
    case 'b': out.push_back('\b'); return true;
    case 'f': out.push_back('\f'); return true;
    case 'n': out.push_back('\n'); return true;
    case 'r': out.push_back('\r'); return true;
    case 't': out.push_back('\t'); return true;
    case 'u': break;
    default: return s.fail(f, kInvalidEscape);
    }
    auto hex4 = [&](std::uint32_t& n) {
        if (s.end - s.p < 4) {
            s.p = s.end;
            return s.fail(f, kEofString);
        }
        const int a = hex_value(s.p[0]), b = hex_value(s.p[1]), c2 = hex_value(s.p[2]), d = hex_value(s.p[3]);
        s.p += 4;
        if ((a | b | c2 | d) < 0) return s.fail(f, kInvalidEscape);
        n = static_cast<std::uint32_t>((a << 12) | (b << 8) | (c2 << 4) | d);
        return true;
    };
    std::uint32_t n = 0;
    if (!hex4(n)) return false;
    if (n >= 0xDC00 && n <= 0xDFFF) return s.fail(f, kLoneLeadingSurrogate);
    if (n < 0xD800 || n > 0xDBFF) {
        push_utf8(out, n);
        return true;
    }
    if (s.p == s.end) return s.fail(f, kEofString);
    if (*s.p != '\\') {
        ++s.p;
        return s.fail(f, kUnexpectedEndOfHexEscape);
    }
    ++s.p;
    if (s.p == s.end) return s.fail(f, kEofString);
    if (*s.p != 'u') {
        ++s.p;
        return s.fail(f, kUnexpectedEndOfHexEscape);
    }
    ++s.p;
    std::uint32_t n2 = 0;
    if (!hex4(n2)) return false;
    if (n2 < 0xDC00 || n2 > 0xDFFF) return s.fail(f, kLoneLeadingSurrogate);
    push_utf8(out, (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
    return true;
}

// A string body: s.p just after the opening quote. On success s.p is after the closing quote and `result`
// views either the text itself (no escapes) or `scratch` (escapes decoded). The bytes must be valid UTF-8
// (checked at the closing quote, as the reader does); raw control characters fail at once.
inline bool scan_string(Scan& s, std::string& scratch, std::string_view& result, Failure& f) {
    const char* start = s.p;
    bool escaped = false;
    bool bad_utf8 = false;
    for (;;) {
#if defined(__SSE2__)
        // Sixteen bytes at a time: a signed "below 0x20" also marks every byte from 0x80 up.
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i space = _mm_set1_epi8(0x20);
        while (s.end - s.p >= 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.p));
            const __m128i marks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)),
                                               _mm_cmplt_epi8(x, space));
            if (const auto bits = static_cast<unsigned>(_mm_movemask_epi8(marks))) {
                s.p += std::countr_zero(bits);
                goto look;
            }
            s.p += 16;
        }
#endif
        while (s.end - s.p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, s.p, 8);
            if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
            if (const std::uint64_t marks = special8(w)) {
                s.p += std::countr_zero(marks) / 8;  // straight to the first byte that needs a look
                break;
            }
            s.p += 8;
        }
#if defined(__SSE2__)
    look:
#endif
        if (s.p == s.end) return s.fail(f, kEofString);
        const unsigned char c = static_cast<unsigned char>(*s.p);
        if (c == '"') {
            if (escaped) {
                scratch.append(start, s.p);
                result = scratch;
            } else {
                result = std::string_view(start, static_cast<std::size_t>(s.p - start));
            }
            ++s.p;
            if (bad_utf8) return s.fail(f, kInvalidUnicode);
            return true;
        }
        if (c == '\\') {
            if (!escaped) {
                scratch.clear();
                escaped = true;
            }
            scratch.append(start, s.p);
            ++s.p;
            if (!scan_escape(s, scratch, f)) return false;
            start = s.p;
        } else if (c < 0x20) {
            ++s.p;
            return s.fail(f, kControlCharacter);
        } else if (c >= 0x80) {
            const std::size_t n = utf8_sequence(reinterpret_cast<const unsigned char*>(s.p),
                                                reinterpret_cast<const unsigned char*>(s.end));
            if (n == 0) {
                bad_utf8 = true;
                ++s.p;
            } else {
                s.p += n;
            }
        } else {
            ++s.p;
        }
    }
}

// The rest of a literal after its first byte (s.p at the first byte).
inline bool scan_literal(Scan& s, std::string_view word, Failure& f) {
    ++s.p;
    for (std::size_t i = 1; i < word.size(); ++i) {
        if (s.p == s.end) return s.fail(f, kEofValue);
        const char c = *s.p++;
        if (c != word[i]) return s.fail(f, kExpectedIdent);
    }
    return true;
}

// A number: s.p at '-' or a digit. Kinds: UInt, NegInt or Float; positions as the reader reports them.
// 2^53: every integer up to it is a double; and the powers of ten a double holds exactly.
constexpr std::uint64_t kExactDoubleInteger = std::uint64_t{1} << 53;
constexpr std::int64_t kExactPowerOfTen = 22;
constexpr double kPowersOfTen[kExactPowerOfTen + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr std::uint64_t kPowersOfTenInteger[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Reads at most `room` digits at p into `acc` (acc * 10 + digit for each) and returns how many it read;
// eight at a time where the text allows. The caller keeps acc * 10^room below 2^64.
inline int read_digits(const char*& p, const char* end, std::uint64_t& acc, int room) {
    int count = 0;
    if constexpr (std::endian::native == std::endian::little) {
        while (room - count >= 8 && end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            // Zero in each byte that is a digit: high nibble 3 and low nibble below 10.
            const std::uint64_t t = ((w & 0xF0F0F0F0F0F0F0F0ULL) ^ 0x3030303030303030ULL) |
                                    (((w & 0x0F0F0F0F0F0F0F0FULL) + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL);
            const std::uint64_t other =
                (((t & 0x7F7F7F7F7F7F7F7FULL) + 0x7F7F7F7F7F7F7F7FULL) | t) & 0x8080808080808080ULL;
            const int n = other == 0 ? 8 : std::countr_zero(other) / 8;
            if (n == 0) return count;
            // The run's digits to the top of the word (zeros below stand for leading zeros), then pairs,
            // quads and the eight combined by three multiplications.
            std::uint64_t v = (w << (8 * (8 - n))) & 0x0F0F0F0F0F0F0F0FULL;
            v = (v * 2561) >> 8;
            v = ((v & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
            v = ((v & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
            acc = acc * kPowersOfTenInteger[n] + (v & 0xFFFFFFFFULL);
            p += n;
            count += n;
            if (n < 8) return count;
        }
    }
    while (count < room && p != end && is_digit(*p)) {
        acc = acc * 10 + static_cast<std::uint64_t>(*p - '0');
        ++p;
        ++count;
    }
    return count;
}

inline bool scan_number(Scan& s, Value& out, Failure& f) {
    const char* start = s.p;
    const bool negative = *s.p == '-';
    if (negative) ++s.p;
    if (s.p == s.end) return s.fail(f, kEofValue);
    const char first = *s.p++;
    std::uint64_t significand = 0;
    int integer_digits = 1;
    bool long_integer = false;  // more integer digits than a u64 holds
    if (first == '0') {
        if (s.p != s.end && is_digit(*s.p)) return s.peek_fail(f, kInvalidNumber);
    } else if (first >= '1' && first <= '9') {
        significand = static_cast<std::uint64_t>(first - '0');
        integer_digits += read_digits(s.p, s.end, significand, 18);  // 19 digits always fit a u64
        if (s.p != s.end && is_digit(*s.p)) {
            // A twentieth digit fits up to 2^64 - 1; any further one does not.
            const auto digit = static_cast<std::uint64_t>(*s.p - '0');
            if (significand < UINT64_MAX / 10 || (significand == UINT64_MAX / 10 && digit <= UINT64_MAX % 10)) {
                significand = significand * 10 + digit;
                ++s.p;
                ++integer_digits;
            }
            if (s.p != s.end && is_digit(*s.p)) {
                long_integer = true;
                while (s.p != s.end && is_digit(*s.p)) ++s.p;
            }
        }
    } else {
        return s.fail(f, kInvalidNumber);
    }
    const char* int_end = s.p;
    bool is_float = long_integer;
    bool nonzero = significand != 0 || long_integer;
    // The digits as one integer while it stays exact in a double (with the count of fraction digits
    // folded in), for the quick conversion below.
    std::uint64_t digits_value = significand;
    bool exact = !long_integer && significand <= kExactDoubleInteger;
    std::int64_t fraction_digits = 0;
    if (s.p != s.end && *s.p == '.') {
        ++s.p;
        const char* digits = s.p;
        if (exact) {
            fraction_digits = read_digits(s.p, s.end, digits_value, 19 - integer_digits);
            if (digits_value != 0) nonzero = true;
        }
        // Digits beyond those the integer holds
        const char* rest = s.p;
        while (s.p != s.end && is_digit(*s.p)) {
            if (*s.p != '0') nonzero = true;
            ++s.p;
        }
        if (s.p != rest) exact = false;
        if (s.p == digits) {
            if (s.p != s.end) return s.peek_fail(f, kInvalidNumber);
            return s.peek_fail(f, kEofValue);
        }
        exact = exact && digits_value <= kExactDoubleInteger;
        is_float = true;
    }
    std::int64_t exponent = 0;  // saturated, for telling overflow from underflow
    if (s.p != s.end && (*s.p == 'e' || *s.p == 'E')) {
        ++s.p;
        bool positive_exp = true;
        if (s.p != s.end && (*s.p == '+' || *s.p == '-')) {
            positive_exp = *s.p == '+';
            ++s.p;
        }
        if (s.p == s.end) return s.fail(f, kEofValue);
        const char d0 = *s.p++;
        if (!is_digit(d0)) return s.fail(f, kInvalidNumber);
        std::int32_t exp = d0 - '0';
        while (s.p != s.end && is_digit(*s.p)) {
            const std::int32_t digit = *s.p - '0';
            ++s.p;
            if (exp >= INT32_MAX / 10 && (exp > INT32_MAX / 10 || digit > INT32_MAX % 10)) {
                if (nonzero && positive_exp) return s.fail(f, kNumberOutOfRange);
                while (s.p != s.end && is_digit(*s.p)) ++s.p;
                out = Value::floating(negative ? -0.0 : 0.0);
                return true;
            }
            exp = exp * 10 + digit;
        }
        exponent = positive_exp ? exp : -static_cast<std::int64_t>(exp);
        is_float = true;
    }
    if (!is_float) {
        if (!negative) {
            out = Value::uinteger(significand);
        } else if (significand == 0) {
            out = Value::floating(-0.0);
        } else if (significand <= (std::uint64_t{1} << 63)) {
            out = Value::neg_integer(static_cast<std::int64_t>(0 - significand));
        } else {
            out = Value::floating(-static_cast<double>(significand));
        }
        return true;
    }
    // Both the digits and the power of ten are exact doubles, so one multiplication or division rounds
    // the value correctly, as the full conversion would.
    const std::int64_t power = exponent - fraction_digits;
    if (exact && power >= -kExactPowerOfTen && power <= kExactPowerOfTen) {
        double v = static_cast<double>(digits_value);
        v = power < 0 ? v / kPowersOfTen[-power] : v * kPowersOfTen[power];
        out = Value::floating(negative ? -v : v);
        return true;
    }
    double v = 0;
    const auto r = std::from_chars(start, s.p, v);
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow or underflow: tell them apart by the decimal magnitude of the first significant digit.
        if (!nonzero) {
            v = 0;
        } else {
            std::int64_t magnitude = 0;
            const char* q = negative ? start + 1 : start;
            if (*q != '0') {
                magnitude = int_end - q;  // integer digits (no leading zero possible)
            } else {
                // 0.000ddd: count the zeros after the point
                const char* d = int_end + 1;
                while (d != s.p && *d == '0') ++d;
                magnitude = -(d - (int_end + 1));
            }
            magnitude += exponent;
            if (magnitude > 0) return s.fail(f, kNumberOutOfRange);
            v = negative ? -0.0 : 0.0;
        }
    } else if (r.ec != std::errc() || r.ptr != s.p) {
        return s.fail(f, kInvalidNumber);
    }
    if (!std::isfinite(v)) {
        if (std::isinf(v)) return s.fail(f, kNumberOutOfRange);
        return s.fail(f, kNotFinite);
    }
    out = Value::floating(v);
    return true;
}

}  // namespace vantarel::json::detail
