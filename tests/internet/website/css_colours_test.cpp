/*
 * Checks how CSS text turns into upper-case #RRGGBB colours and how such colours are mixed and
 * compared. Declarations are split into names and values, variables in a value are replaced as
 * text, and the outcome goes to the colour parser, where a leftover var() is simply no colour. The
 * tests share no state.
 */
#include "internet/website/css_colours.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantarel::internet::website {
namespace {

TEST(ParseCssColor, FollowsTheTable) {
    struct Case {
        std::string input;
        std::optional<std::string> expected;
    };
    // Eight digits lose their alpha, while four are refused. For names the first word decides, so
    // "red solid" is a colour and "solid red" is not. Channels outside 0 to 255 are refused, not
    // clamped.
    const Case cases[] = {
        {"  #ABC  ", "#AABBCC"},
        {"#abcdef", "#ABCDEF"},
        {"#ABCDEF80", "#ABCDEF"},
        {"#abcd", std::nullopt},
        {"#abcde", std::nullopt},
        {"#", std::nullopt},
        {"#ggg", std::nullopt},
        {"#fffzzz", "#FFFFFF"},
        {"RGB(10, 20, 30)", "#0A141E"},
        {"rgb(10,20,30) and more words", "#0A141E"},
        {"rgb(255, 128, 0)", "#FF8000"},
        {"rgb(+1,2,3)", "#010203"},
        {"rgb(256,0,0)", std::nullopt},
        {"rgb(-1,0,0)", std::nullopt},
        {"rgb(1,2)", std::nullopt},
        {"rgb(1,2,3,4)", std::nullopt},
        {"rgb(1 2 3)", std::nullopt},
        {"rgb(1,2,3", std::nullopt},
        {"rgb(1,,3)", std::nullopt},
        {"rgba(1,2,3,0.5)", std::nullopt},
        {"Red;", "#FF0000"},
        {"grey,", "#808080"},
        {"red solid", "#FF0000"},
        {"solid red", std::nullopt},
        {"transparent", std::nullopt},
        {"aqua", std::nullopt},
        {";", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_css_color(c.input), c.expected) << c.input;
}

TEST(ParseStyleDeclarations, KeepsTheLastOfANameAndReadsImportance) {
    // The last declaration wins even over an earlier important one, unlike in the CSS cascade.
    const auto block = parse_style_declarations("color: red; color: blue !important; color: green");
    ASSERT_EQ(block.size(), 1u);
    EXPECT_EQ(block.at("color"), (StyleDeclaration{"green", false}));
    EXPECT_EQ(parse_style_declarations("COLOR : Blue").at("color").value, "Blue");
    // With a space after the exclamation mark the word is not recognised and stays part of the
    // value.
    EXPECT_EQ(parse_style_declarations("color: red ! important").at("color"),
              (StyleDeclaration{"red ! important", false}));
    EXPECT_EQ(parse_style_declarations("color: red!important").at("color"), (StyleDeclaration{"red", true}));
    // Names may have 64 characters; the declaration with 65 is dropped, not cut. The same happens
    // to a value of 513.
    EXPECT_TRUE(parse_style_declarations(std::string(65, 'a') + ": red").empty());
    EXPECT_EQ(parse_style_declarations(std::string(64, 'a') + ": red").size(), 1u);
    EXPECT_TRUE(parse_style_declarations("color: " + std::string(513, 'a')).empty());
    EXPECT_TRUE(parse_style_declarations("no colon here; : empty; x:").empty());
}

TEST(ResolveCssVariables, SubstitutesAtMostFourTimes) {
    PageStyleSheet sheet;
    // A chain one link longer than the limit: four replacements lead from var(--a) to var(--e),
    // and the colour behind --e is never reached.
    sheet.variables = {{"--brand", "#123456"}, {"--a", "var(--b)"}, {"--b", "var(--c)"},
                       {"--c", "var(--d)"},    {"--d", "var(--e)"}, {"--e", "#000000"}};
    EXPECT_EQ(resolve_css_variables(" var(--brand) ", sheet), "#123456");
    // The fallback after the comma is not used, so a missing variable gives no colour.
    EXPECT_EQ(parse_css_color(resolve_css_variables("var(--missing, red)", sheet)), std::nullopt);
    EXPECT_EQ(resolve_css_variables("var(--a)", sheet), "var(--e)");
    EXPECT_EQ(parse_css_color(resolve_css_variables("var(--a)", sheet)), std::nullopt);
}

TEST(MixHexColors, RoundsHalfAwayFromZeroAndClamps) {
    // 127.5 rounds up to 128, which is 80 in hex; below, 255 x 0.75 = 191.25 gives 191, or BF.
    EXPECT_EQ(mix_hex_colors("#000000", "#FFFFFF", 0.5), "#808080");
    EXPECT_EQ(mix_hex_colors("#FFFFFF", "#000000", 0.25), "#BFBFBF");
    // Mixing needs six digits, so a short form comes back as it was, and a weight of 2 counts as
    // 1.
    EXPECT_EQ(mix_hex_colors("#abc", "#FFFFFF", 0.5), "#abc");
    EXPECT_EQ(mix_hex_colors("#102030", "#FFFFFF", 0), "#102030");
    EXPECT_EQ(mix_hex_colors("#102030", "#ffffff", 1), "#FFFFFF");
    EXPECT_EQ(mix_hex_colors("#000000", "#FFFFFF", 2), "#FFFFFF");
}

TEST(ContrastRatio, FollowsWcag) {
    // WCAG adds 0.05 to both luminances: 1.05 / 0.05 = 21, the highest ratio there is.
    EXPECT_NEAR(contrast_ratio("#000000", "#FFFFFF"), 21.0, 1e-9);
    EXPECT_NEAR(contrast_ratio("#FF0000", "#FF0000"), 1.0, 1e-9);
    EXPECT_NEAR(contrast_ratio("#111827", "#FF0000"), 4.44, 0.01);
    EXPECT_NEAR(contrast_ratio("#F9FAFB", "#FF0000"), 3.83, 0.01);
    // Unreadable text does not fail but gives 1 here, the lowest ratio.
    EXPECT_NEAR(contrast_ratio("not a colour", "#000000"), 1.0, 1e-9);
}

}  // namespace
}  // namespace vantarel::internet::website
