/*
 * Pins down name ordering and colour arithmetic by exact expected values. The ordering checks
 * mostly pass short lists through one sorting helper, which lower-cases both names at each
 * comparison. The colour checks start with rounding in single mixes and go on to the age tint and
 * the room colours, whose expected strings depend on rounding too, so a changed rounding rule can
 * show up in several tests at once.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "planning/colours.hpp"
#include "planning/name_order.hpp"

namespace vantarel::planning {
namespace {

// Two names in the order the folder scan and the planner sort them: each lower-cased once, the lowered
// keys compared naturally.
std::strong_ordering compare_names_naturally(std::string_view a, std::string_view b) {
    return compare_lowered_naturally(util::lowercase_full(a), util::lowercase_full(b));
}

std::vector<std::string> sorted(std::vector<std::string> names) {
    // The sort has to be stable: names that differ only in case compare equal, and a check below
    // expects them in input order.
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return compare_names_naturally(a, b) < 0; });
    return names;
}

TEST(NameOrder, NaturalOrder) {
    EXPECT_EQ(sorted({"file10", "file9", "file2"}), (std::vector<std::string>{"file2", "file9", "file10"}));
    EXPECT_EQ(sorted({"ab", "a1", "a"}), (std::vector<std::string>{"a", "a1", "ab"}));
    // The value decides before the zeros: 1, 01 and 001 all come before 2, and among equal values
    // fewer leading zeros go first.
    EXPECT_EQ(sorted({"x001", "x2", "x01", "x1"}), (std::vector<std::string>{"x1", "x01", "x001", "x2"}));
    EXPECT_EQ(sorted({"a1", "a 1", "a-1"}), (std::vector<std::string>{"a 1", "a-1", "a1"}));
    EXPECT_EQ(sorted({"\xC3\xA4pfel", "zebra"}), (std::vector<std::string>{"zebra", "\xC3\xA4pfel"}));
    EXPECT_EQ(sorted({"Readme", "readme", "README"}), (std::vector<std::string>{"Readme", "readme", "README"}))
        << "equal names keep their order";
    EXPECT_EQ(compare_names_naturally("\xC3\x84PFEL", "\xC3\xA4pfel"), std::strong_ordering::equal)
        << "non-ASCII letters are lower-cased too";
    // Digit runs this long do not fit in 64 bits, so the order has to come from the digits
    // themselves.
    EXPECT_EQ(compare_names_naturally("n123456789012345678901234567890", "n123456789012345678901234567891"),
              std::strong_ordering::less);
    EXPECT_EQ(compare_names_naturally("n99999999999999999999999999999", "n100000000000000000000000000000"),
              std::strong_ordering::less);
}

TEST(Colours, PaletteArithmetic) {
    const Rgb blue = parse_palette_color(palette_color(FileCategory::Document));
    EXPECT_EQ(format_color(mix_colors(blue, {255, 255, 255}, 90, 10)), "#4F8FF7");
    EXPECT_EQ(desaturate_color({0x40, 0x40, 0x40}, 22), (Rgb{0x40, 0x40, 0x40}));
    // Halves round up: 1 and 2 average 1.5 and give 2, 3 and 4 average 3.5 and give 4.
    EXPECT_EQ(format_color(average_colors(Rgb{1, 2, 3}, Rgb{2, 2, 4})), "#020204");
    EXPECT_EQ(parse_palette_color("#a1B2c3"), (Rgb{0xA1, 0xB2, 0xC3}));
}

TEST(Colours, AgeTint) {
    constexpr std::int64_t day = 86'400'000, now = 2'000 * day;
    const auto tint = [&](std::optional<std::int64_t> modified) { return age_tinted_color("#3B82F6", modified, now); };
    EXPECT_EQ(tint(now - 7 * day), "#3B82F6");
    // Under seven days the colour is mixed 90:10 with white: 0x3B is 59, (59 * 90 + 255 * 10) /
    // 100 = 78.6, rounded to 79 = 0x4F. A missing or future time gives the same tint.
    EXPECT_EQ(tint(now - 7 * day + 3'600'000), "#4F8FF7");
    EXPECT_EQ(tint(std::nullopt), "#4F8FF7");
    EXPECT_EQ(tint(now + day), "#4F8FF7");
    EXPECT_EQ(tint(now - 40 * day), "#4484ED");
    EXPECT_EQ(tint(now - 400 * day), "#4F87E1");
    EXPECT_EQ(tint(now - 1'200 * day), "#4C82D9");
    // The difference of these two limits overflows a signed 64-bit integer; wrapped round it would
    // be -1 and pass for a future time.
    EXPECT_EQ(
        age_tinted_color("#3B82F6", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()),
        "#4C82D9")
        << "the age saturates";
}

TEST(Colours, RoomColours) {
    EXPECT_EQ(folder_room_colors(FileCategory::Empty), (FolderRoomColors{"#F2EFE9", "#F2EFE9", "#F2EFE9", "#F2EFE9"}));
    const FolderRoomColors blue = folder_room_colors(FileCategory::Document);
    EXPECT_EQ(blue, (FolderRoomColors{"#A5C1EE", "#DFBF8B", "#72A3F2", "#D29F4C"}));
    EXPECT_EQ(average_colors(blue.exterior_wall, blue.interior_wall), "#C2C0BD");
}

}  // namespace
}  // namespace vantarel::planning
