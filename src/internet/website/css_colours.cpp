/*
 * Reads the small part of CSS that page colours need and does arithmetic on the results.
 * Declaration text is split into named values, variables in a value can be substituted from the
 * style sheet, and the colour parser turns the outcome into "#RRGGBB" in upper case. Mixing and
 * contrast take colours in that form and go through the strict hex parser. Input that cannot be
 * read gives an empty result or a fallback value, not an error.
 */
#include "internet/website/css_colours.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "internet/website/ascii_text.hpp"
#include "util/unicode.hpp"

namespace vantarel::internet::website {
namespace {

constexpr std::size_t kMaxPropertyNameBytes = 64;
constexpr std::size_t kMaxDeclarationValueBytes = 512;
// Each round replaces one var(), so this bounds the total per value. It also ends a variable that
// refers to itself.
constexpr int kMaxVariableSubstitutions = 4;

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts a whole number from 0 to 255 with optional surrounding white space and one leading plus.
// Signs such as "-1" and units such as "50%" fail at the digit check.
std::optional<std::uint8_t> parse_channel(std::string_view piece) {
    piece = util::trim_white_space(piece);
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty() || piece.size() > 3) {
        if (piece.empty()) return std::nullopt;
        // More than three digits can only be in range with leading zeros.
        while (piece.size() > 3 && piece.front() == '0') piece.remove_prefix(1);
        // "0255" has been cut to "255" by now and goes on, while "1000" still has four digits and
        // is refused. With three digits at most, the sum below cannot overflow.
        if (piece.size() > 3) return std::nullopt;
    }
    unsigned value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 255) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

// Undoes the sRGB transfer curve, since luminance weights apply to linear light: a straight line
// near black, a power curve above it.
double linear_channel(std::uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double relative_luminance(std::string_view color) {
    const auto rgb = parse_hex_color(color);
    // An unreadable colour counts as black, so contrast_ratio still returns a number.
    if (!rgb) return 0;
    return 0.2126 * linear_channel((*rgb)[0]) + 0.7152 * linear_channel((*rgb)[1]) + 0.0722 * linear_channel((*rgb)[2]);
}

}  // namespace

// Tries a hex colour, then rgb(), then a colour name. A value that starts like one of the first
// two is decided there and does not fall through to the names.
std::optional<std::string> parse_css_color(std::string_view value) {
    const std::string text = ascii_lower(util::trim_white_space(value));
    if (!text.empty() && text.front() == '#') {
        std::size_t run = 1;
        while (run < text.size() && hex_value(text[run]) >= 0) ++run;
        // The digits end at the first character that is not hexadecimal, so "#fff;" still gives
        // three. "#abc" becomes "#AABBCC", and "#11223344" loses its last pair, the alpha, to
        // become "#112233".
        const std::string_view digits = std::string_view(text).substr(1, run - 1);
        std::string out = "#";
        if (digits.size() == 3) {
            for (char c : digits) out.append(2, c);
        } else if (digits.size() == 6 || digits.size() == 8) {
            out.append(digits.substr(0, 6));
        } else {
            return std::nullopt;
        }
        for (char& c : out)
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
        return out;
    }
    if (text.starts_with("rgb(")) {
        const auto close = text.find(')', 4);
        if (close == std::string::npos) return std::nullopt;
        const std::string_view inner = std::string_view(text).substr(4, close - 4);
        RgbColor rgb{};
        std::size_t count = 0;
        std::size_t start = 0;
        while (true) {
            const auto comma = inner.find(',', start);
            const auto piece =
                inner.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
            // A fourth piece is refused before it could be written past the end of rgb. "rgb(255,
            // 0, 16)" passes with three and gives "#FF0010".
            if (count == 3) return std::nullopt;
            const auto channel = parse_channel(piece);
            if (!channel) return std::nullopt;
            rgb[count++] = *channel;
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        if (count != 3) return std::nullopt;
        return hex_color_text(rgb);
    }
    // Only the first word is looked up, without trailing semicolons or commas, so "navy url(x)"
    // gives navy.
    const auto words = split_html_space(text);
    if (words.empty()) return std::nullopt;
    std::string_view word = words.front();
    while (!word.empty() && (word.back() == ';' || word.back() == ',')) word.remove_suffix(1);
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kNames{{
        {"black", "#000000"},
        {"white", "#FFFFFF"},
        {"red", "#FF0000"},
        {"green", "#008000"},
        {"blue", "#0000FF"},
        {"navy", "#000080"},
        {"teal", "#008080"},
        {"gray", "#808080"},
        {"grey", "#808080"},
        {"olive", "#808000"},
        {"purple", "#800080"},
        {"silver", "#C0C0C0"},
        {"maroon", "#800000"},
        {"yellow", "#FFFF00"},
        {"orange", "#FFA500"},
    }};
    for (const auto& [name, color] : kNames)
        if (name == word) return std::string(color);
    return std::nullopt;
}

// Requires exactly seven characters, with digits in either case; "#38BDF8" gives 56, 189 and 248.
std::optional<RgbColor> parse_hex_color(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    RgbColor rgb{};
    for (std::size_t i = 0; i < 3; ++i) {
        const int high = hex_value(text[1 + 2 * i]);
        const int low = hex_value(text[2 + 2 * i]);
        if (high < 0 || low < 0) return std::nullopt;
        rgb[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return rgb;
}

std::string hex_color_text(const RgbColor& color) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out = "#";
    for (std::uint8_t channel : color) {
        out.push_back(kDigits[channel >> 4]);
        out.push_back(kDigits[channel & 0xF]);
    }
    return out;
}

// Blends each channel linearly: t = 0 gives the first colour, t = 1 the second. Half-way from
// "#000000" to "#FFFFFF" is 127.5 per channel, rounded to 128, hence "#808080". If either colour
// cannot be read, the first is returned as given.
std::string mix_hex_colors(std::string_view first, std::string_view second, double t) {
    const auto a = parse_hex_color(first);
    const auto b = parse_hex_color(second);
    if (!a || !b) return std::string(first);
    RgbColor mixed{};
    for (std::size_t i = 0; i < 3; ++i) {
        const double value = std::round((*a)[i] * (1 - t) + (*b)[i] * t);
        // The clamp keeps the conversion to a byte in range when t lies outside 0 to 1.
        mixed[i] = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
    }
    return hex_color_text(mixed);
}

// The order of the arguments does not matter. The result runs from 1 for equal luminance to 21 for
// black on white, and the added 0.05 keeps the divisor above zero.
double contrast_ratio(std::string_view a, std::string_view b) {
    const double la = relative_luminance(a);
    const double lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

DeclarationBlock parse_style_declarations(std::string_view text) {
    DeclarationBlock block;
    std::size_t start = 0;
    // After a final semicolon start equals the text size; that last pass sees an empty piece and
    // leaves the loop.
    while (start <= text.size()) {
        const auto semi = text.find(';', start);
        const std::string_view piece =
            text.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
        // Splits at the first colon, so later ones stay in the value: "background:url(a:b)" gives
        // "url(a:b)". A piece without a colon is skipped.
        if (const auto colon = piece.find(':'); colon != std::string_view::npos) {
            std::string name = ascii_lower(util::trim_white_space(piece.substr(0, colon)));
            std::string_view value = util::trim_white_space(piece.substr(colon + 1));
            bool important = false;
            if (value.ends_with("!important")) {
                important = true;
                value.remove_suffix(10);
                value = util::trim_white_space(value);
            }
            // A declaration that is empty or too long is dropped, and an earlier accepted one of
            // the same name stays.
            if (!name.empty() && name.size() <= kMaxPropertyNameBytes && !value.empty() &&
                value.size() <= kMaxDeclarationValueBytes)
                block.insert_or_assign(std::move(name), StyleDeclaration{std::string(value), important});
        }
        if (semi == std::string_view::npos) break;
        start = semi + 1;
    }
    return block;
}

std::string resolve_css_variables(std::string_view value, const PageStyleSheet& sheet) {
    std::string text(util::trim_white_space(value));
    for (int round = 0; round < kMaxVariableSubstitutions; ++round) {
        const auto open = text.find("var(");
        if (open == std::string::npos) break;
        const auto close = text.find(')', open + 4);
        if (close == std::string::npos) break;
        std::string_view name = std::string_view(text).substr(open + 4, close - open - 4);
        // Anything after a comma is cut from the name, so "var(--x, red)" looks up "--x". The name
        // is a view into text and must not be used after the replacement below.
        name = util::trim_white_space(name.substr(0, name.find(',')));
        const auto found = sheet.variables.find(name);
        // An unknown variable ends the substitution, and the text is returned with that var()
        // still in it.
        if (found == sheet.variables.end()) break;
        text.replace(open, close - open + 1, found->second);
    }
    return text;
}

}  // namespace vantarel::internet::website
