#pragma once
// The colours of a folder world: a palette by file category, a box tint by age, and the wall and door
// colours of a room derived from its folder's dominant category. Colours are "#RRGGBB", upper case.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "planning/folder_scan.hpp"

namespace vantarel::planning {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

std::string_view palette_color(FileCategory category);
// Only ever given the palette and colours formatted here; anything else is a programming error.
Rgb parse_palette_color(std::string_view color);
std::string format_color(Rgb c);
Rgb mix_colors(Rgb a, Rgb b, int share_a, int share_b);
Rgb average_colors(Rgb a, Rgb b);
std::string average_colors(std::string_view a, std::string_view b);
Rgb complement_color(Rgb c);
Rgb desaturate_color(Rgb c, int percent);
std::string age_tinted_color(std::string_view base, std::optional<std::int64_t> modified_at, std::int64_t now);

struct FolderRoomColors {
    std::string exterior_wall, interior_wall, exterior_door, interior_door;
    friend bool operator==(const FolderRoomColors&, const FolderRoomColors&) = default;
};

FolderRoomColors folder_room_colors(FileCategory category);

}  // namespace vantarel::planning
