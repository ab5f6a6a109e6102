/*
 * Checks the helpers that turn raw page markup, links and CSS text into clean text, absolute
 * addresses, media kinds and image references. Most tests walk a table of inputs with expected
 * results and attach the input to a failure, so a new rule usually means a new row. Helpers that
 * can refuse an input are expected to return an empty optional, not a partial value. No test here
 * shares state with another.
 */
#include "internet/website/page_text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantarel::internet::website {
namespace {

// Meant for literals that parse, as the result is unwrapped without a check.
url::Url address(std::string_view text) { return url::parse(text).value(); }

TEST(CleanPageText, FollowsTheTable) {
    struct Case {
        std::string input;
        std::size_t limit;
        std::string expected;
    };
    // Tags go before entities are decoded, so `&lt;b&gt;` survives as "<b>", while an unclosed `<`
    // takes the rest of the text with it. Entities that are unknown, lack their semicolon or name
    // an invalid code point stay as written. The limit counts characters, not bytes: the last row
    // keeps 5 characters in 7 bytes.
    const Case cases[] = {
        {"<p>Caf&eacute;&nbsp;&amp;&#x41;&#65;</p>", 100, "Caf&eacute; &AA"},
        {"a < b", 100, "a"},
        {"x &averyverylongname; y", 100, "x &averyverylongname; y"},
        {"&#xD800;", 100, "&#xD800;"},
        {"&#x110000;", 100, "&#x110000;"},
        {"&lt;b&gt;", 100, "<b>"},
        {"abcdef", 3, "abc"},
        {"  one\t\n two\u00A0three  ", 100, "one two three"},
        {"&QUOT;&apos;&#39;&#+65;&#X+42;", 100, "\"''AB"},
        {"no end &amp", 100, "no end &amp"},
        {"stray > and </b>tag", 100, "stray and tag"},
        {"\u00e9t\u00e9 caf\u00e9", 5, "\u00e9t\u00e9 c"},
    };
    for (const auto& c : cases) EXPECT_EQ(clean_page_text(c.input, c.limit), c.expected) << c.input;
}

TEST(ResolvePageUrl, FollowsTheTable) {
    const url::Url base = address("https://example.org/dir/page.html?q=1");
    struct Case {
        std::string reference;
        std::optional<std::string> expected;
    };
    // Plain http becomes https, and ports 80 and 443 are dropped, while 8080 is kept. Blanks
    // around a reference are trimmed, but a tab or line break inside it refuses it. IP addresses,
    // localhost names and user names in the address are refused as well. A fragment is cut off,
    // and a reference that is nothing else gives no address.
    const Case cases[] = {
        {"//cdn.example.net/a.png", "https://cdn.example.net/a.png"},
        {"HTTP://example.org/x", "https://example.org/x"},
        {"http://example.org:80/x", "https://example.org/x"},
        {"http://example.org:443/x", "https://example.org/x"},
        {"http://example.org:8080/x", "https://example.org:8080/x"},
        {"ftp://example.org/x", std::nullopt},
        {"data:image/png;base64,AAAA", std::nullopt},
        {"mailto:someone@example.org", std::nullopt},
        {"  other.html  ", "https://example.org/dir/other.html"},
        {"a\tb.html", std::nullopt},
        {"a\nb.html", std::nullopt},
        {"https://user@example.org/", std::nullopt},
        {"https://192.0.2.1/", std::nullopt},
        {"https://[2001:db8::1]/", std::nullopt},
        {"https://localhost/", std::nullopt},
        {"https://shop.localhost/", std::nullopt},
        {"page.html#top", "https://example.org/dir/page.html"},
        {"#top", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto resolved = resolve_page_url(base, c.reference);
        if (c.expected) {
            // Ends the test on a refused address, since the next line dereferences the result.
            ASSERT_TRUE(resolved) << c.reference;
            EXPECT_EQ(resolved->href(), *c.expected) << c.reference;
        } else {
            // The message is built only when the check fails, which is when `resolved` holds a
            // value, so the dereference in it is valid.
            EXPECT_FALSE(resolved) << c.reference << " gave " << resolved->href();
        }
    }
}

TEST(ResolvePageUrl, RefusesReferencesOverTwoThousandFortyEightBytes) {
    const url::Url base = address("https://example.org/");
    // The prefix is 20 bytes long, so the padding brings the whole to exactly 2048.
    const std::string at_limit = "https://example.org/" + std::string(2048 - 20, 'a');
    ASSERT_EQ(at_limit.size(), 2048u);
    // With the four blanks the string is 2052 bytes and still passes, so the length is measured
    // after trimming.
    EXPECT_TRUE(resolve_page_url(base, "  " + at_limit + "  "));
    EXPECT_FALSE(resolve_page_url(base, at_limit + "a"));
}

TEST(ClassifyLinkedMediaExtension, FollowsTheTable) {
    struct Case {
        PageMediaKind kind;
        std::string media_type;
        std::string url;
        std::optional<std::string> expected;
    };
    // A known media type decides first, without its parameters and whatever the kind, so a
    // Document served as image/png gives "png". Otherwise the extension in the address must suit
    // the kind: `.mov` gives "mp4" for Video and nothing for Audio. A name that is only an
    // extension does not count, and `%2E` is not read as a dot.
    const Case cases[] = {
        {PageMediaKind::Document, "image/png; name=x", "https://example.org/file", "png"},
        {PageMediaKind::Image, "IMAGE/PNG", "https://example.org/a.png", "png"},
        {PageMediaKind::Image, "", "https://example.org/a.JPEG", "jpg"},
        {PageMediaKind::Video, "", "https://example.org/a.mov", "mp4"},
        {PageMediaKind::Audio, "", "https://example.org/a.mov", std::nullopt},
        {PageMediaKind::Image, "", "https://example.org/a.pdf", std::nullopt},
        {PageMediaKind::Audio, "audio/x-wav", "https://example.org/a.bin", "wav"},
        {PageMediaKind::Icon, "text/html", "https://example.org/folder/", std::nullopt},
        {PageMediaKind::Icon, "", "https://example.org/favicon.ico", "ico"},
        {PageMediaKind::Audio, "", "https://example.org/a.oga", "ogg"},
        {PageMediaKind::Image, "", "https://example.org/.png", std::nullopt},
        {PageMediaKind::Image, "", "https://example.org/a%2Epng", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classify_linked_media_extension(c.kind, address(c.url), c.media_type), c.expected) << c.url;
}

TEST(LinkedMediaKind, ReadsTheExtensionOfTheLastSegment) {
    struct Case {
        std::string url;
        std::optional<PageMediaKind> expected;
    };
    // The query and a trailing slash are ignored and letter case does not matter, but a dot needs
    // a name in front of it.
    const Case cases[] = {
        {"https://example.org/report.PDF", PageMediaKind::Document},
        {"https://example.org/song.flac?x=1", PageMediaKind::Audio},
        {"https://example.org/clip.webm/", PageMediaKind::Video},
        {"https://example.org/pic.svg", PageMediaKind::Image},
        {"https://example.org/.mp4", std::nullopt},
        {"https://example.org/page.html", std::nullopt},
        {"https://example.org/", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(linked_media_kind(address(c.url)), c.expected) << c.url;
}

TEST(BackgroundDeclarations, AreFoundByPropertyName) {
    // The name may carry a prefix or suffix around "background", but a colon has to follow; the
    // bare word is not a declaration.
    EXPECT_TRUE(is_background_declaration("BACKGROUND-COLOR: red"));
    EXPECT_TRUE(is_background_declaration("-webkit-background-clip: text"));
    EXPECT_FALSE(is_background_declaration("color: red"));
    EXPECT_FALSE(is_background_declaration("background"));
}

TEST(CssUrlReferences, TakesQuotedAndBareReferencesAndSkipsData) {
    // Quotes and the blanks around them are removed, while data references and empty ones are left
    // out.
    EXPECT_EQ(
        css_url_references("a{x:URL( 'a.png' )} b{y:url( \"b.png\" )} c{z:url(data:image/png;base64,AAAA)} d{w:url()}"),
        (std::vector<std::string>{"a.png", "b.png"}));
    // Seventeen references, numbered 0 to 16, go in. The first 16 are kept, so the last one is
    // "15.png".
    std::string many;
    for (int i = 0; i < 17; ++i) many += "url(" + std::to_string(i) + ".png) ";
    const auto references = css_url_references(many);
    ASSERT_EQ(references.size(), 16u);
    EXPECT_EQ(references.back(), "15.png");
    EXPECT_EQ(css_url_references("url(unclosed"), std::vector<std::string>{});
}

TEST(CssBackgroundUrls, ReadsOnlyBackgroundDeclarations) {
    // The mask image is passed over because of its property name, although it stands in the same
    // block as a background image that is taken.
    EXPECT_EQ(css_background_urls("body{background:url(a.png)} .x{mask:url(b.png);background-image:url('c.png')}"),
              (std::vector<std::string>{"a.png", "c.png"}));
}

}  // namespace
}  // namespace vantarel::internet::website
