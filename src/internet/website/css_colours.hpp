#pragma once
// CSS colour values as a converted page reads them, declaration blocks, custom property substitution,
// and the hexadecimal colour arithmetic of the generated room. Every colour given out is "#RRGGBB" in
// upper case.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantarel::internet::website {

// A colour value: "#rgb", "#rrggbb" or "#rrggbbaa" (alpha dropped), "rgb(r, g, b)" with integers, or
// one of 15 names; anything else gives none.
std::optional<std::string> parse_css_color(std::string_view value);

using RgbColor = std::array<std::uint8_t, 3>;

// Exactly "#" and six hexadecimal digits of either case; nothing is trimmed.
std::optional<RgbColor> parse_hex_color(std::string_view text);
std::string hex_color_text(const RgbColor& color);

// first × (1 − t) + second × t per channel, rounded half away from zero and clamped; the first text
// back unchanged when either cannot be read.
std::string mix_hex_colors(std::string_view first, std::string_view second, double t);

// The WCAG 2 contrast ratio of two colour texts (1 to 21); an unreadable text counts as black.
double contrast_ratio(std::string_view a, std::string_view b);

struct StyleDeclaration {
    std::string value;  // trimmed, 1 to 512 bytes, case kept
    bool important = false;
    friend bool operator==(const StyleDeclaration&, const StyleDeclaration&) = default;
};
// Lower-case property name (1 to 64 bytes) to its declaration; a later one of a name replaces an earlier.
using DeclarationBlock = std::map<std::string, StyleDeclaration, std::less<>>;

// The declarations of a block body or a style attribute, split at ";".
DeclarationBlock parse_style_declarations(std::string_view text);

struct StyleRule {
    std::string selector;
    DeclarationBlock declarations;
    std::uint64_t specificity = 0;
    std::uint64_t order = 0;
};

struct PageStyleSheet {
    std::vector<StyleRule> rules;
    std::map<std::string, std::string, std::less<>> variables;  // "--name" (lower case) to value text
};

// `value` trimmed, with at most four var(--name) references replaced from the sheet's variables; an
// unknown name stops the substitution there.
std::string resolve_css_variables(std::string_view value, const PageStyleSheet& sheet);

}  // namespace vantarel::internet::website
