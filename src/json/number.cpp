#include "json/number.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "json/lexer.hpp"

namespace vantarel::json {

namespace {

// Shortest round-trip digits of a finite, non-zero, positive double: digits[0..len) without trailing
// zeros, and the decimal exponent e of d.ddd x 10^e.
struct Digits {
    char digits[24];
    int len;
    int exp;
};

// Fast path: v = m / 10^k exactly with m < 2^53. Then m's digits are the shortest that read back to v (a
// decimal with fewer significant digits lies at least 10^-k from v, more than half an ulp since m < 2^53),
// and being exact they are also the nearest. With v = M * 2^E (M odd), the smallest such k is max(0, -E)
// and m = M * 5^k * 2^(E + k), all in integers.
bool exact_short_decimal(double v, Digits& d) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0 || biased == 0x7FF) return false;
    std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    int e = biased - 1075;
    const int tz = std::countr_zero(mantissa);
    mantissa >>= tz;
    e += tz;
    constexpr std::uint64_t limit = std::uint64_t{1} << 53;
    std::uint64_t m = mantissa;
    int k = 0;
    if (e < 0) {
        k = -e;
        if (k > 22) return false;
        for (int i = 0; i < k; ++i) {
            m *= 5;
            if (m >= limit) return false;
        }
    } else {
        if (e >= 53 || (m << e) >= limit || ((m << e) >> e) != m) return false;
        m <<= e;
    }
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, m);
    const int len = static_cast<int>(r.ptr - buf);
    int n = len;
    while (n > 1 && buf[n - 1] == '0') --n;  // only an integer (k = 0) can end in zeros
    std::memcpy(d.digits, buf, static_cast<std::size_t>(n));
    d.len = n;
    d.exp = len - 1 - k;
    return true;
}

Digits shortest(double v) {
    {
        Digits d{};
        if (exact_short_decimal(v, d)) return d;
    }
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    Digits d{};
    const char* p = buf;
    const char* end = r.ptr;
    int n = 0;
    for (; p != end && *p != 'e'; ++p) {
        if (*p == '.') continue;
        d.digits[n++] = *p;
    }
    while (n > 1 && d.digits[n - 1] == '0') --n;
    d.len = n;
    ++p;  // 'e'
    bool neg = false;
    if (*p == '-' || *p == '+') {
        neg = *p == '-';
        ++p;
    }
    int e = 0;
    for (; p != end; ++p) e = e * 10 + (*p - '0');
    d.exp = neg ? -e : e;
    return d;
}

char* zeros(char* p, int n) {
    if (n > 0) {
        std::memset(p, '0', static_cast<std::size_t>(n));
        p += n;
    }
    return p;
}

char* copy(char* p, const char* s, int n) {
    std::memcpy(p, s, static_cast<std::size_t>(n));
    return p + n;
}

char* exponent(char* p, int e, bool plus) {
    if (e < 0) {
        *p++ = '-';
        e = -e;
    } else if (plus) {
        *p++ = '+';
    }
    return std::to_chars(p, p + 8, e).ptr;
}

// Positional layout of the digits (never scientific), with ".0" for a whole number.
char* positional(char* p, const Digits& d) {
    const int k = d.len;
    const int e = d.exp;
    if (e >= 0) {
        if (k <= e + 1) {
            p = copy(p, d.digits, k);
            p = zeros(p, e + 1 - k);
            *p++ = '.';
            *p++ = '0';
        } else {
            p = copy(p, d.digits, e + 1);
            *p++ = '.';
            p = copy(p, d.digits + e + 1, k - e - 1);
        }
    } else {
        *p++ = '0';
        *p++ = '.';
        p = zeros(p, -e - 1);
        p = copy(p, d.digits, k);
    }
    return p;
}

// 0: copied as is; otherwise the short escape letter, or 'u' for \u00xx.
constexpr auto kEscape = [] {
    struct Table {
        char v[256];
    } t{};
    for (int c = 0; c < 0x20; ++c) t.v[c] = 'u';
    const auto set = [&t](unsigned char c, char letter) { t.v[c] = letter; };
    set('\b', 'b');
    set('\t', 't');
    set('\n', 'n');
    set('\f', 'f');
    set('\r', 'r');
    set('"', '"');
    set('\\', '\\');
    return t;
}();

// Any byte < 0x20, '"' or '\\' among 8 bytes.
inline bool needs_escape8(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const std::uint64_t lt20 = (w - ones * 0x20) & ~w;
    const std::uint64_t q = w ^ (ones * '"');
    const std::uint64_t bs = w ^ (ones * '\\');
    return (((lt20 | ((q - ones) & ~q) | ((bs - ones) & ~bs))) & highs) != 0;
}

}  // namespace

namespace detail {

char* write_float(char* p, double v, ExponentForm form) {
    if (v == 0) {
        if (std::signbit(v)) *p++ = '-';
        std::memcpy(p, "0.0", 3);
        return p + 3;
    }
    if (!std::isfinite(v)) {  // callers write null; keep the text well-formed anyway
        std::memcpy(p, "null", 4);
        return p + 4;
    }
    if (v < 0) {
        *p++ = '-';
        v = -v;
    }
    const Digits d = shortest(v);
    if (d.exp >= -5 && d.exp <= 15) return positional(p, d);
    *p++ = d.digits[0];
    if (d.len > 1) {
        *p++ = '.';
        p = copy(p, d.digits + 1, d.len - 1);
    }
    *p++ = 'e';
    return exponent(p, d.exp, form == ExponentForm::Signed);
}

char* write_ecmascript(char* p, double v) {
    if (v == 0) {
        *p++ = '0';
        return p;
    }
    if (!std::isfinite(v)) {
        std::memcpy(p, "null", 4);
        return p + 4;
    }
    if (v < 0) {
        *p++ = '-';
        v = -v;
    }
    // A whole number below 2^53 is exact, and its shortest digits are its own: written as an integer.
    if (v < 9007199254740992.0) {
        const auto whole = static_cast<std::uint64_t>(v);
        if (static_cast<double>(whole) == v) return std::to_chars(p, p + 20, whole).ptr;
    }
    const Digits d = shortest(v);
    const int k = d.len;
    const int n = d.exp + 1;  // 0.d1..dk x 10^n
    if (k <= n && n <= 21) {
        p = copy(p, d.digits, k);
        p = zeros(p, n - k);
    } else if (0 < n && n <= 21) {
        p = copy(p, d.digits, n);
        *p++ = '.';
        p = copy(p, d.digits + n, k - n);
    } else if (-6 < n && n <= 0) {
        *p++ = '0';
        *p++ = '.';
        p = zeros(p, -n);
        p = copy(p, d.digits, k);
    } else {
        *p++ = d.digits[0];
        if (k > 1) {
            *p++ = '.';
            p = copy(p, d.digits + 1, k - 1);
        }
        *p++ = 'e';
        p = exponent(p, n - 1, true);
    }
    return p;
}

namespace {

// Any byte of the text that needs an escape, tested eight at a time (a short text in one word, the last
// eight bytes of a longer one overlapping those before).
bool needs_escape(std::string_view s) {
    const char* q = s.data();
    const std::size_t n = s.size();
    if (n < 8) return n > 0 && needs_escape8(short_text_word(q, n, 'a'));
    std::uint64_t w = 0;
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        std::memcpy(&w, q + i, 8);
        if (needs_escape8(w)) return true;
    }
    std::memcpy(&w, q + n - 8, 8);
    return needs_escape8(w);
}

}  // namespace

std::size_t escaped_size(std::string_view s) {
    std::size_t n = s.size();
    if (!needs_escape(s)) return n;
    for (const char ch : s) {
        const char e = kEscape.v[static_cast<unsigned char>(ch)];
        if (e != 0) n += e == 'u' ? 5 : 1;
    }
    return n;
}

char* write_escaped(char* p, std::string_view s) {
    const char* q = s.data();
    const char* end = q + s.size();
    // A text under eight bytes (most names, many values) without a byte to escape: tested in one word and
    // copied in at most two stores.
    if (s.size() < 8) {
        const std::size_t n = s.size();
        if (n == 0) return p;
        if (!needs_escape8(short_text_word(q, n, 'a'))) {
            if (n >= 4) {
                std::memcpy(p, q, 4);
                std::memcpy(p + n - 4, q + n - 4, 4);
            } else {
                p[0] = q[0];
                p[n / 2] = q[n / 2];
                p[n - 1] = q[n - 1];
            }
            return p + n;
        }
    }
    for (;;) {
        while (end - q >= 8) {
            std::uint64_t w;
            std::memcpy(&w, q, 8);
            if (needs_escape8(w)) break;
            std::memcpy(p, q, 8);
            p += 8;
            q += 8;
        }
        if (q == end) return p;
        const std::size_t left = static_cast<std::size_t>(end - q);
        if (left < 8 && s.size() >= 8) {
            // The tail: the string's last eight bytes (overlapping what is already copied, unescaped).
            std::uint64_t w;
            std::memcpy(&w, end - 8, 8);
            if (!needs_escape8(w)) {
                std::memcpy(p + left - 8, end - 8, 8);
                return p + left;
            }
        }
        // Up to eight bytes one at a time (the block that holds the byte to escape, or the tail).
        const char* stop = end - q > 8 ? q + 8 : end;
        for (; q != stop; ++q) {
            const unsigned char c = static_cast<unsigned char>(*q);
            const char e = kEscape.v[c];
            if (e == 0) {
                *p++ = static_cast<char>(c);
            } else if (e == 'u') {
                static const char hex[] = "0123456789abcdef";
                p[0] = '\\';
                p[1] = 'u';
                p[2] = '0';
                p[3] = '0';
                p[4] = hex[c >> 4];
                p[5] = hex[c & 15];
                p += 6;
            } else {
                p[0] = '\\';
                p[1] = e;
                p += 2;
            }
        }
    }
}

}  // namespace detail

void append_ecmascript_number(std::string& out, double v) {
    char buf[detail::kMaxNumberText];
    out.append(buf, detail::write_ecmascript(buf, v));
}

void append_float_display(std::string& out, double v) {
    if (std::isnan(v)) {
        out.append("NaN");
        return;
    }
    if (std::isinf(v)) {
        out.append(v < 0 ? "-inf" : "inf");
        return;
    }
    if (v == 0) {
        out.append(std::signbit(v) ? "-0.0" : "0.0");
        return;
    }
    if (v < 0) {
        out.push_back('-');
        v = -v;
    }
    const Digits d = shortest(v);
    // Up to 309 integer digits or 323 leading zeros, plus the digits and ".0".
    char buf[360];
    out.append(buf, positional(buf, d));
}

void append_integer(std::string& out, std::int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void append_unsigned(std::string& out, std::uint64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void append_escaped_string(std::string& out, std::string_view s) {
    const std::size_t at = out.size();
    out.resize(at + detail::escaped_size(s));
    detail::write_escaped(out.data() + at, s);
}

}  // namespace vantarel::json
