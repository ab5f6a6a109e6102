/*
 * Runs fixed inputs through the validators for names, door labels, door texts and colours, and
 * compares the returned text or the kind of error. One table of cases feeds both name validators,
 * which must accept the same texts but report different error kinds. The other tests call their
 * validators directly.
 */
#include "rules/user_text.hpp"

#include <gtest/gtest.h>

namespace vantarel::rules {
namespace {

// Repeats a whole multi-byte unit, which the count-and-char constructor of std::string cannot do.
std::string repeat(std::string_view unit, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

struct TextCase {
    const char* what;
    std::string input;
    std::optional<std::string> stored;  // none: refused
};

TEST(NameValidation, TrimsCountsCharactersAndRefusesControlCharacters) {
    // The emoji takes four bytes in UTF-8, so 80 of them are 320 bytes and still pass, while 81
    // ASCII bytes fail: the limit counts code points. A tab or NEL at the end is trimmed away, but
    // one inside is refused. Escape is not white space, so it is refused even at the end. The NUL
    // case passes its length because a plain C string would stop at the NUL.
    const TextCase cases[] = {
        {"spaces around", "  Shelf  ", "Shelf"},
        {"empty", "", std::nullopt},
        {"only spaces", "   ", std::nullopt},
        {"80 characters outside the BMP", repeat("\U0001F600", 80), repeat("\U0001F600", 80)},
        {"81 ASCII characters", std::string(81, 'a'), std::nullopt},
        {"80 ASCII characters", std::string(80, 'a'), std::string(80, 'a')},
        {"tab inside", "two\twords", std::nullopt},
        {"tab at the end", "name\t", "name"},
        {"line break at the end", "name\n", "name"},
        {"NEL at the end", "name\u0085", "name"},
        {"NEL inside", "na\u0085me", std::nullopt},
        {"no-break space inside", "na\u00A0me", "na\u00A0me"},
        {"escape at the end", "name\x1B", std::nullopt},
        {"NUL at the start", std::string("\0name", 5), std::nullopt},
        {"C1 control inside", "na\u0090me", std::nullopt},
        {"ideographic spaces around", "\u3000Box\u3000", "Box"},
    };
    for (const auto& c : cases) {
        auto object = validate_object_name(c.input);
        auto world = validate_world_name(c.input);
        if (c.stored) {
            ASSERT_TRUE(object) << c.what;
            EXPECT_EQ(*object, *c.stored) << c.what;
            ASSERT_TRUE(world) << c.what;
            EXPECT_EQ(*world, *c.stored) << c.what;
        } else {
            ASSERT_FALSE(object) << c.what;
            EXPECT_EQ(object.error().kind(), ErrorKind::InvalidName) << c.what;
            ASSERT_FALSE(world) << c.what;
            EXPECT_EQ(world.error().kind(), ErrorKind::InvalidWorldName) << c.what;
        }
    }
}

TEST(NameValidation, RefusesIllFormedUtf8) { EXPECT_FALSE(validate_object_name("ab\xFF")); }

// The result has two layers: the outer one tells whether the input was accepted, the inner one
// whether a label remains. Blank text is therefore a success without a label, where the name
// validators refuse it.
TEST(DoorLabelValidation, BlankOrAbsentRemovesTheLabel) {
    auto absent = validate_door_label(std::nullopt);
    ASSERT_TRUE(absent);
    EXPECT_FALSE(absent->has_value());
    auto blank = validate_door_label(std::string_view("   "));
    ASSERT_TRUE(blank);
    EXPECT_FALSE(blank->has_value());

    // The temporary string dies with this statement, so the comparison below needs a result that
    // owns its text.
    auto sixty = validate_door_label(std::string_view(std::string(60, 'x')));
    ASSERT_TRUE(sixty);
    EXPECT_EQ(**sixty, std::string(60, 'x'));
    const std::string too_long(61, 'x');
    auto sixty_one = validate_door_label(std::string_view(too_long));
    ASSERT_FALSE(sixty_one);
    EXPECT_EQ(sixty_one.error().kind(), ErrorKind::InvalidDoorSettings);
    EXPECT_FALSE(validate_door_label(std::string_view("a\tb")));
}

TEST(DoorTextValidation, UsesTheCallersBounds) {
    const std::string q160(160, 'q');
    const std::string q161(161, 'q');
    auto accepted = validate_door_text(q160, 1, 160);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(*accepted, q160);
    auto refused = validate_door_text(q161, 1, 160);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::InvalidDoorSettings);
    // Four spaces would meet the minimum of 1 if they were counted raw.
    EXPECT_FALSE(validate_door_text("    ", 1, 160));
}

TEST(ColorValidation, AcceptsHashAndSixHexDigitsOnly) {
    auto upper = validate_hex_color("#abcdef");
    ASSERT_TRUE(upper);
    EXPECT_EQ(*upper, "#ABCDEF");
    EXPECT_EQ(*validate_hex_color("#a1B2c3"), "#A1B2C3");
    // "ABCDEF1" has the right length of seven but no hash, and a space at either end is refused
    // rather than trimmed.
    for (std::string_view bad : {"#ABC", "ABCDEF1", " #ABCDEF", "#ABCDEG", "#ABCDE\u00E9", "#ABCDEF ", ""}) {
        auto refused = validate_hex_color(bad);
        ASSERT_FALSE(refused) << bad;
        EXPECT_EQ(refused.error().kind(), ErrorKind::InvalidColor) << bad;
    }
}

}  // namespace
}  // namespace vantarel::rules
