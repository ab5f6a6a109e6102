#pragma once
// The checks every change applies to user-supplied text before it is stored.
//
// Text limits count Unicode scalar values after trimming White_Space at both ends; control characters
// (U+0000-001F, U+007F-009F) are refused wherever they remain. Stored colours are always "#RRGGBB" in
// upper case, so two colours that differ only in case compare equal once validated.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"

namespace vantarel::rules {

inline constexpr std::size_t kMaxNameCharacters = 80;
inline constexpr std::size_t kMaxDoorLabelCharacters = 60;
inline constexpr std::size_t kMinDoorTextCharacters = 1;
inline constexpr std::size_t kMaxDoorTextCharacters = 160;

// A box's label the user gives it: 1 to 80 characters, none of them hidden (util/format_characters.hpp).
// InvalidName.
Result<std::string> validate_object_name(std::string_view text);
// A world's name: 1 to 80 characters. InvalidWorldName.
Result<std::string> validate_world_name(std::string_view text);
// A world's name the user gives a world it creates, copies or restores: as above, none of its
// characters hidden. Names from packages and folders keep the rule above. InvalidWorldName.
Result<std::string> validate_new_world_name(std::string_view text);
// A floor-plan segment's label: none when absent or blank, else at most 60 characters. InvalidDoorSettings.
Result<std::optional<std::string>> validate_door_label(const std::optional<std::string_view>& text);
// A door lock's question or answer within the caller's bounds (both inclusive). InvalidDoorSettings.
Result<std::string> validate_door_text(std::string_view text, std::size_t min_characters, std::size_t max_characters);
// "#" and six hexadecimal digits, exactly 7 bytes, no trimming; returned upper-cased. InvalidColor.
Result<std::string> validate_hex_color(std::string_view text);

}  // namespace vantarel::rules
