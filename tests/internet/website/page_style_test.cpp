// The selector subset, specificity, the style sheet reader, the cascade and the page palette, on small
// pages parsed in this process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internet/website/reader/page_document.hpp"
#include "internet/website/reader/page_elements.hpp"
#include "internet/website/reader/page_selectors.hpp"
#include "internet/website/reader/page_style.hpp"

namespace vantarel::internet::website {
namespace {

// The id attributes of the elements matching `selector`, in document order, joined with spaces.
std::string matched_ids(const PageDocument& document, std::string_view selector) {
    // Elements come out in the order select_all returns them. One without an id prints as "?", so
    // an unexpected match still changes the compared string instead of vanishing from it.
    std::string out;
    for (NodeId element : select_all(document, selector)) {
        if (!out.empty()) out += ' ';
        const auto* id = document.attribute(element, "id");
        out += id ? *id : "?";
    }
    return out;
}

// Finds the element by walking those that carry an id and comparing values. That filter is also
// why the attribute pointer can be dereferenced unchecked. When nothing fits, the failure is
// recorded but the test goes on with element 0, so later mismatches in the same test may only
// follow from this one.
NodeId by_id(const PageDocument& document, std::string_view id) {
    for (NodeId element : select_all(document, "[id]"))
        if (*document.attribute(element, "id") == id) return element;
    ADD_FAILURE() << "no element " << id;
    return 0;
}

TEST(SelectorSubset, MatchesWhatItSupportsAndNothingElse) {
    // The second paragraph sits inside a span inside the div, which is what separates the
    // descendant selector `div p` (p1 p2) from the child selector `div > p` (p1 alone).
    const auto document = PageDocument::parse(
        "<body id=b><div id=d1 class='box main' data-x='v 1'><p id=p1 class=box>a</p><span id=s1><p id=p2>b</p></span>"
        "</div><p id=p3 title>c</p><a id=a1 href=x>y</a></body>");
    struct Case {
        std::string selector;
        std::string expected;
    };
    // The two "?" that `*` yields are elements ahead of the body which the markup does not write
    // out. In `a, #p1, p` the element p1 fits two pieces yet is listed once, and a1 comes last
    // although `a` is written first: a group gives document order without repeats.
    const Case cases[] = {
        {"p", "p1 p2 p3"},
        {"P", "p1 p2 p3"},
        {"*", "? ? b d1 p1 s1 p2 p3 a1"},
        {".box", "d1 p1"},
        {".main.box", "d1"},
        {"#p2", "p2"},
        {"p#p2", "p2"},
        {"[title]", "p3"},
        {"[data-x='v 1']", "d1"},
        {"[data-x=\"v 1\"]", "d1"},
        {"[data-x=v]", ""},
        {"[ID=p1]", "p1"},
        {"div p", "p1 p2"},
        {"div > p", "p1"},
        {"body>div>span>p", "p2"},
        {"body p", "p1 p2 p3"},
        {"a, #p1, p", "p1 p2 p3 a1"},
        {"div  \n  p", "p1 p2"},
        // Outside the subset: matches nothing, group and all.
        {"p:first-child", ""},
        {"a:hover", ""},
        {"p::before", ""},
        {"div + p", ""},
        {"div ~ p", ""},
        {"[data-x^=v]", ""},
        {"[data-x~=v]", ""},
        {"p, a:hover", ""},
        {"p,", ""},
        {"", ""},
        {"> p", ""},
        {"div >", ""},
        {".1x", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(matched_ids(document, c.selector), c.expected) << c.selector;
}

TEST(SelectorSpecificity, CountsCharactersAndParts) {
    struct Case {
        std::string selector;
        std::uint64_t expected;
    };
    // A `#` adds 100, each `.`, `[` or `:` adds 10 and a type name adds 1. So `#main .item
    // a:hover` is 100 + 10 + 1 + 10 = 121, and `a::before` is 1 + 10 + 10 = 21. Characters are
    // counted even inside a quoted value, which is how `[data-x='#']` reaches 110.
    const Case cases[] = {
        {"p", 1},          {"#main .item a:hover", 121}, {"a#x", 101},      {"div>p", 2}, {"[href]", 10}, {"*", 0},
        {"a::before", 21}, {"[data-x='#']", 110},        {"ul li + li", 3}, {".a.b", 20},
    };
    for (const auto& c : cases) EXPECT_EQ(selector_specificity(c.selector), c.expected) << c.selector;
}

TEST(PageStyleSheetReader, ReadsBlocksPiecesAndVariables) {
    // A selector list becomes one rule per piece, and `order` numbers the pieces from zero across
    // blocks, so h2 is rule 2 although it stands in the second block.
    const auto sheet = build_page_style_sheet({}, "p{color:red} h1, h2{color:blue}");
    ASSERT_EQ(sheet.rules.size(), 3u);
    EXPECT_EQ(sheet.rules[0].selector, "p");
    EXPECT_EQ(sheet.rules[2].selector, "h2");
    EXPECT_EQ(sheet.rules[2].order, 2u);

    EXPECT_EQ(build_page_style_sheet({}, "a, , b{color:red}").rules.size(), 2u);
    // Builds "p,,p,p,…": 17 pieces with the second one empty. The limit of 16 applies before empty
    // pieces are dropped, which leaves 15; dropping them first would leave 16.
    std::string seventeen;
    for (int i = 0; i < 17; ++i) seventeen += (i ? "," : "") + std::string(i == 1 ? "" : "p");
    EXPECT_EQ(build_page_style_sheet({}, seventeen + "{color:red}").rules.size(), 15u);  // 16 pieces, one empty

    // An at-rule block is skipped as a whole, with its nested braces, so neither the rule nor the
    // variable inside it gets through, and reading resumes at `a`.
    const auto media = build_page_style_sheet({}, "@media screen{p{color:red} :root{--x:red}} a{color:blue}");
    ASSERT_EQ(media.rules.size(), 1u);
    EXPECT_EQ(media.rules[0].selector, "a");
    EXPECT_TRUE(media.variables.empty());

    // The brace inside the quoted string must not end the block. If it did, the color declaration
    // after it would be lost.
    const auto quoted = build_page_style_sheet({}, "a{content:\"}\";color:red} b{color:blue}");
    ASSERT_EQ(quoted.rules.size(), 2u);
    EXPECT_EQ(quoted.rules[0].declarations.at("color").value, "red");

    // Variables are taken only where `:root` is the whole selector, in any letter case, and their
    // names are stored in lower case. The list `:root, p` still gives rules but no variables.
    const auto root = build_page_style_sheet({}, ":ROOT{--Brand: #123456} :root, p{--other:red;color:red}");
    EXPECT_EQ(root.variables.at("--brand"), "#123456");
    EXPECT_FALSE(root.variables.contains("--other"));
    EXPECT_EQ(root.rules.size(), 3u);  // the :ROOT block's rule and the two pieces of the list

    EXPECT_TRUE(build_page_style_sheet({}, "p{nothing here}").rules.empty());

    // The fetched sheet ends inside an open block. That block is dropped and must not run on into
    // the page's own text, which is read after the fetched sheets, so `a` becomes the second rule.
    const FetchedStyleSheet broken{"https://example.org/a.css", "p{color:red} div{color:blue"};
    const auto unclosed = build_page_style_sheet(std::span(&broken, 1), "a{color:green}");
    ASSERT_EQ(unclosed.rules.size(), 2u);
    EXPECT_EQ(unclosed.rules[1].selector, "a");
}

TEST(PageStyleSheetReader, StopsBeforeABlockOnceTwoHundredFiftySixRulesExist) {
    // The limit is checked between blocks, not inside one. After 255 rules the 16-piece block is
    // still read in full, giving 255 + 16 = 271, and only then is `z` left out; reading it too
    // would give 272.
    std::string text;
    for (int i = 0; i < 255; ++i) text += "p{color:red}";
    text += "a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,q{color:red} z{color:red}";
    EXPECT_EQ(build_page_style_sheet({}, text).rules.size(), 271u);
}

TEST(Cascade, ImportanceThenSpecificityThenOrderThenInlineStyle) {
    const auto document = PageDocument::parse(
        "<body><p id=a class=c>x</p><p id=b class=c style='color: green'>y</p>"
        "<p id=i class=c style='color: green !important'>z</p><p id=v class=c>w</p></body>");
    // The important red has the lowest specificity here, 1 against 12 for `body p.c`, and still
    // wins for `a`. It also beats the ordinary inline green of `b`; only the important inline
    // green of `i` overrides it.
    const PageStyle style(build_page_style_sheet(
        {}, "p{color:red !important} body p.c{color:blue} #v{color:inherit} p.c{color:teal} p{color:navy}"));
    EXPECT_EQ(element_style_color(document, by_id(document, "a"), style, "color"), "#FF0000");
    EXPECT_EQ(element_style_color(document, by_id(document, "b"), style, "color"), "#FF0000");
    EXPECT_EQ(element_style_color(document, by_id(document, "i"), style, "color"), "#008000");

    // With no important rule left, `#v` has the highest specificity, but `inherit` names no color
    // and is passed over. The two `p.c` rules tie at 11, so the later one, teal, decides for `v`,
    // while the inline green wins for `b`.
    const PageStyle plain(build_page_style_sheet({}, "p.c{color:blue} #v{color:inherit} p.c{color:teal}"));
    EXPECT_EQ(element_style_color(document, by_id(document, "v"), plain, "color"), "#008080");
    EXPECT_EQ(element_style_color(document, by_id(document, "b"), plain, "color"), "#008000");
}

TEST(Cascade, ElementPaletteFallsBackAndLinksTakeTheirTextAsAccent) {
    const auto document = PageDocument::parse(
        "<body><div style='background: #223344 url(x.png)'><a id=l href=x>k</a><span id=s>t</span></div>"
        "<a id=bg href=y style='background-color:#ABCDEF'>b</a><em id=e>q</em></body>");
    const PageStyle style(build_page_style_sheet({}, ":root{--ink:#445566} span{color:var(--ink)}"));
    // The fields stand in the order background, text, accent. Three distinct values show which one
    // a result fell back to.
    const ElementPalette defaults{"#000001", "#000002", "#000003"};
    // The link takes its background from the enclosing div, whose shorthand also holds an image.
    // Its text falls back to the default, and that text then serves as accent too.
    EXPECT_EQ(element_palette(document, by_id(document, "l"), style, defaults),
              (ElementPalette{"#223344", "#000002", "#000002"}));
    // The span gets its text through the `--ink` variable. Not being a link, it keeps the default
    // accent.
    EXPECT_EQ(element_palette(document, by_id(document, "s"), style, defaults),
              (ElementPalette{"#223344", "#445566", "#000003"}));
    // A link with a background of its own uses that color as accent in place of its text.
    EXPECT_EQ(element_palette(document, by_id(document, "bg"), style, defaults),
              (ElementPalette{"#ABCDEF", "#000002", "#ABCDEF"}));
    EXPECT_EQ(element_palette(document, by_id(document, "e"), style, defaults), defaults);
}

TEST(PagePalette, ChoosesBackgroundTextAndAccentByContrast) {
    struct Case {
        std::string page;
        std::optional<std::string> theme;
        ElementPalette expected;
    };
    // In the first case #EEEEEE on white has a contrast of only about 1.16 to 1, so the dark text
    // replaces it. The yellow text of the last case is readable on the dark default and stays. The
    // theme color serves as background when the page sets none, and as accent when it does. Dark
    // text goes on red because it contrasts more there, about 4.4 against 3.8 for the light one.
    const Case cases[] = {
        {"<body style='background:#FFFFFF;color:#EEEEEE'>x</body>", std::nullopt, {"#FFFFFF", "#111827", "#0369A1"}},
        {"<body>x</body>", "#FF0000", {"#FF0000", "#111827", "#0369A1"}},
        {"<body style='background-color:#000000'>x</body>", "#FF0000", {"#000000", "#F9FAFB", "#FF0000"}},
        {"<body bgcolor=white>x</body>", std::nullopt, {"#FFFFFF", "#111827", "#0369A1"}},
        {"", std::nullopt, {"#111827", "#F9FAFB", "#38BDF8"}},
        {"<body style='color:#FFFF00'>x</body>", std::nullopt, {"#111827", "#FFFF00", "#38BDF8"}},
    };
    for (const auto& c : cases) {
        const auto document = PageDocument::parse(c.page);
        const PageStyle style(build_page_style_sheet({}, page_style_text(document)));
        EXPECT_EQ(choose_page_palette(document, style, c.theme), c.expected) << c.page;
    }
}

TEST(ElementTests, HiddenNavigationAndMarkerWords) {
    struct Hidden {
        std::string attributes;
        bool hidden;
    };
    // The `hidden` attribute counts by presence, so even "false" hides. The value of `aria-hidden`
    // is compared without regard to case but with its blanks kept, while blanks around a style
    // property and its value are ignored.
    const Hidden hidden_cases[] = {
        {"hidden=false", true},
        {"aria-hidden=TRUE", true},
        {"aria-hidden=' true'", false},
        {"style='color:red; Display : None'", true},
        {"style='display:none !important'", false},
        {"style='visibility: collapse'", false},
        {"style='visibility:HIDDEN'", true},
        {"", false},
    };
    for (const auto& c : hidden_cases) {
        const auto document = PageDocument::parse("<body><div id=x " + c.attributes + ">t</div></body>");
        EXPECT_EQ(is_hidden_html_element(document, by_id(document, "x")), c.hidden) << c.attributes;
    }

    struct Marker {
        std::string attributes;
        bool navigation;
        bool footer;
    };
    // Some markers are found inside a longer word, as in `topnavbar`, while `mainmenu` is not
    // taken for a menu. A `role` is split at blanks and compared word by word, so `presentation
    // navigation` counts and `navigation-menu` does not.
    const Marker marker_cases[] = {
        {"class=navigation-bar", true, false},
        {"class=topnavbar", true, false},
        {"class=subnav", true, false},
        {"class=canvas", false, false},
        {"class=menu-item", true, false},
        {"class=mainmenu", false, false},
        {"id=NAV", true, false},
        {"class=site-footer", false, true},
        {"class=footerlinks", false, true},
        {"class=legalese", false, false},
        {"id=copyright-2024", false, true},
        {"role='presentation navigation'", true, false},
        {"role=navigation-menu", false, false},
        {"role=MENUBAR", true, false},
    };
    for (const auto& c : marker_cases) {
        const auto document = PageDocument::parse("<body><div " + c.attributes + ">t</div></body>");
        // front() needs a match, which the markup above supplies. The selector is the tag because
        // these cases may set the id themselves.
        const NodeId element = select_all(document, "div").front();
        EXPECT_EQ(is_navigation_element(document, element, false), c.navigation) << c.attributes;
        // Class and id are searched by separate calls, and a marker word in either is enough.
        EXPECT_EQ(has_marker_word(document, element, "class", kFooterWords) ||
                      has_marker_word(document, element, "id", kFooterWords),
                  c.footer)
            << c.attributes;
    }
}

TEST(ElementTests, MetaContentReadsOnlyTheFirstMatch) {
    const auto document = PageDocument::parse(
        "<head><meta name=description><meta name=description content='second'><meta name=x content='  '>"
        "<meta name=y content=' padded '></head>");
    // The first description tag has no content attribute, and the search does not move on to the
    // second. Blank content also counts as none, but content that is kept comes back with its
    // padding.
    EXPECT_EQ(meta_content(document, "meta[name='description']"), std::nullopt);
    EXPECT_EQ(meta_content(document, "meta[name='x']"), std::nullopt);
    EXPECT_EQ(meta_content(document, "meta[name='y']"), " padded ");
}

}  // namespace
}  // namespace vantarel::internet::website
