/*
 * Checks and normalises names, door texts and colours, answering the cleaned value or an error.
 * The text checks share bounded_text and differ in their limits, their error kind and whether
 * hidden characters are refused as well. Colours take a separate path that works on bytes.
 */
#include "rules/user_text.hpp"

#include "util/format_characters.hpp"
#include "util/unicode.hpp"

namespace vantarel::rules {
namespace {

// Trims, then checks the character count and control characters; one kind for every refusal.
Result<std::string> bounded_text(std::string_view text, std::size_t min_characters, std::size_t max_characters,
                                 ErrorKind kind) {
    // Trimming comes first, so a line break at either end is dropped while one inside the text is
    // refused. The encoding is checked before characters are counted, because a count of scalars
    // means nothing for malformed UTF-8.
    const std::string_view trimmed = util::trim_white_space(text);
    if (!util::is_valid_utf8(trimmed)) return Unexpected(CoreError(kind));
    const std::size_t characters = util::count_scalars(trimmed);
    if (characters < min_characters || characters > max_characters) return Unexpected(CoreError(kind));
    if (util::contains_control_character(trimmed)) return Unexpected(CoreError(kind));
    return std::string(trimmed);
}

bool is_ascii_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A name the user gives: bounded text that shows every character it holds.
Result<std::string> new_name(std::string_view text, ErrorKind kind) {
    std::string name = VANTAREL_TRY(bounded_text(text, 1, kMaxNameCharacters, kind));
    // Runs on the trimmed, valid text, so a hidden character counts towards the length limit
    // before it is refused.
    if (util::contains_hidden_format_character(name)) return Unexpected(CoreError(kind));
    return name;
}

}  // namespace

Result<std::string> validate_object_name(std::string_view text) { return new_name(text, ErrorKind::InvalidName); }

Result<std::string> validate_world_name(std::string_view text) {
    return bounded_text(text, 1, kMaxNameCharacters, ErrorKind::InvalidWorldName);
}

Result<std::string> validate_new_world_name(std::string_view text) {
    return new_name(text, ErrorKind::InvalidWorldName);
}

Result<std::optional<std::string>> validate_door_label(const std::optional<std::string_view>& text) {
    if (!text) return std::optional<std::string>();
    // A blank label has to be caught here, since the minimum of 1 below would report it as an
    // error instead of as no label.
    if (util::trim_white_space(*text).empty()) return std::optional<std::string>();
    auto label = bounded_text(*text, 1, kMaxDoorLabelCharacters, ErrorKind::InvalidDoorSettings);
    if (!label) return Unexpected(std::move(label).error());
    return std::optional<std::string>(std::move(*label));
}

Result<std::string> validate_door_text(std::string_view text, std::size_t min_characters, std::size_t max_characters) {
    return bounded_text(text, min_characters, max_characters, ErrorKind::InvalidDoorSettings);
}

Result<std::string> validate_hex_color(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return Unexpected(CoreError(ErrorKind::InvalidColor));
    std::string color(text);
    // Starts after the "#". Digits are left alone and letters are raised: "#e6b84a" becomes
    // "#E6B84A".
    for (std::size_t i = 1; i < color.size(); ++i) {
        if (!is_ascii_hex_digit(color[i])) return Unexpected(CoreError(ErrorKind::InvalidColor));
        if (color[i] >= 'a' && color[i] <= 'f') color[i] = static_cast<char>(color[i] - 'a' + 'A');
    }
    return color;
}

}  // namespace vantarel::rules
