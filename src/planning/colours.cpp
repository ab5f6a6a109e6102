/*
 * Computes display colours from a fixed palette: tints by file age, averages, and sets of four for
 * folder rooms. Text colours are parsed to Rgb, mixed in integer arithmetic and formatted back as
 * upper-case #RRGGBB, so equal inputs give equal text. The parser ends the process on malformed
 * text, so callers must pass only well-formed colours.
 */
#include "planning/colours.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vantarel::planning {
namespace {

constexpr Rgb kNeutral{0xF2, 0xEF, 0xE9};
constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};
constexpr Rgb kGrey{0x80, 0x80, 0x80};

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads two hex digits starting at `at`, which must be 1, 3 or 5. The length and '#' are tested
// before any digit is indexed. In "#3B82F6" the digits at 1 are 3 and 11, giving 3 * 16 + 11 = 59.
std::uint8_t channel(std::string_view color, std::size_t at, const char* name) {
    const int hi = color.size() == 7 && color[0] == '#' ? hex_digit(color[at]) : -1;
    const int lo = hi >= 0 ? hex_digit(color[at + 1]) : -1;
    if (hi < 0 || lo < 0) {
        std::fprintf(stderr, "invalid %s in colour constant\n", name);
        std::abort();
    }
    return static_cast<std::uint8_t>(hi * 16 + lo);
}

}  // namespace

// The enum value is used directly as the index, so the palette order must follow FileCategory and
// each value must stay below 13. A new category needs its entry at the matching place.
std::string_view palette_color(FileCategory category) {
    static constexpr std::array<std::string_view, 13> kPalette{"#3B82F6", "#22C55E", "#F59E0B", "#DC2626", "#8B5CF6",
                                                               "#D946EF", "#14B8A6", "#166534", "#EAB308", "#92400E",
                                                               "#374151", "#6B7280", "#7C766B"};
    return kPalette[static_cast<std::size_t>(category)];
}

Rgb parse_palette_color(std::string_view color) {
    return {channel(color, 1, "central palette red"), channel(color, 3, "central palette green"),
            channel(color, 5, "central palette blue")};
}

std::string format_color(Rgb c) {
    // Room for '#', six digits and the terminating zero.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
    return text;
}

// The shares are percentages and must add up to 100, or a channel can leave the byte range. Adding
// 50 rounds to nearest: 59 mixed with 255 at 90 to 10 gives (5310 + 2550 + 50) / 100 = 79.
Rgb mix_colors(Rgb a, Rgb b, int share_a, int share_b) {
    const auto mix = [&](int x, int y) { return static_cast<std::uint8_t>((x * share_a + y * share_b + 50) / 100); };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

// The added 1 rounds halves up, so 10 and 13 give 12.
Rgb average_colors(Rgb a, Rgb b) {
    const auto avg = [](int x, int y) { return static_cast<std::uint8_t>((x + y + 1) / 2); };
    return {avg(a.r, b.r), avg(a.g, b.g), avg(a.b, b.b)};
}

std::string average_colors(std::string_view a, std::string_view b) {
    return format_color(average_colors(parse_palette_color(a), parse_palette_color(b)));
}

Rgb complement_color(Rgb c) {
    return {static_cast<std::uint8_t>(255 - c.r), static_cast<std::uint8_t>(255 - c.g),
            static_cast<std::uint8_t>(255 - c.b)};
}

// Mixes towards the grey midway between the strongest and weakest channel. For #3B82F6 that is
// (246 + 59) / 2 = 152, and 10 percent moves red from 59 to 68.
Rgb desaturate_color(Rgb c, int percent) {
    const int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
    const auto l = static_cast<std::uint8_t>((hi + lo) / 2);
    return mix_colors(c, {l, l, l}, 100 - percent, percent);
}

std::string age_tinted_color(std::string_view base_text, std::optional<std::int64_t> modified_at, std::int64_t now) {
    // A missing modification time, or one not before now, leaves the age at 0 and so gets the
    // lightened tint of the newest files.
    std::int64_t age = 0;
    if (modified_at && *modified_at < now) {
        // now - modified, saturating at the largest value.
        if (*modified_at < 0 && now > std::numeric_limits<std::int64_t>::max() + *modified_at)
            age = std::numeric_limits<std::int64_t>::max();
        else
            age = now - *modified_at;
    }
    const Rgb base = parse_palette_color(base_text);
    // The limits are exclusive and must stay in ascending order, since the first match wins. An
    // age of exactly 604,800,000 already gets the unchanged base colour.
    if (age < 604'800'000) return format_color(mix_colors(base, kWhite, 90, 10));
    if (age < 2'678'400'000) return format_color(base);
    if (age < 31'622'400'000) return format_color(desaturate_color(base, 10));
    if (age < 94'694'400'000) return format_color(desaturate_color(base, 22));
    return format_color(mix_colors(base, kGrey, 75, 25));
}

FolderRoomColors folder_room_colors(FileCategory category) {
    if (category == FileCategory::Empty) {
        const std::string w = format_color(kNeutral);
        return {w, w, w, w};
    }
    // The first and third colours lean towards the category colour, the second and fourth towards
    // its complement, at 42 and then 70 percent. For a category red of 59, the first colour's red
    // is (242 * 58 + 59 * 42 + 50) / 100 = 165.
    const Rgb c = parse_palette_color(palette_color(category));
    const Rgb k = complement_color(c);
    return {format_color(mix_colors(kNeutral, c, 58, 42)), format_color(mix_colors(kNeutral, k, 58, 42)),
            format_color(mix_colors(kNeutral, c, 30, 70)), format_color(mix_colors(kNeutral, k, 30, 70))};
}

}  // namespace vantarel::planning
