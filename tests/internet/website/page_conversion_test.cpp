// The conversion of small pages, called directly: titles, description, sections, footer, links and media.
#include "internet/website/reader/page_conversion.hpp"

#include "internet/website/page_reading.hpp"
#include "util/unicode.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantarel::internet::website {
namespace {

const url::Url kPageUrl = url::parse("https://www.www.example.org/dir/page.html?q=1").value();

// Parses and converts in the test's own process, against kPageUrl. Without sheets, the colours and
// artwork can come from the markup alone.
ConvertedPage convert(std::string_view html, std::span<const FetchedStyleSheet> sheets = {}) {
    return convert_public_page(PageDocument::parse(html), kPageUrl, sheets);
}

std::vector<std::string> section_titles(const ConvertedPage& page) {
    std::vector<std::string> titles;
    for (const auto& section : page.sections) titles.push_back(section.title);
    return titles;
}

std::vector<std::string> urls(const std::vector<PageLink>& links) {
    std::vector<std::string> out;
    for (const auto& link : links) out.push_back(link.url);
    return out;
}

std::vector<std::string> media_urls(const ConvertedPage& page) {
    std::vector<std::string> out;
    for (const auto& medium : page.media) out.push_back(medium.url);
    return out;
}

// Numbers the paragraphs from 1 so that no two texts are equal; a repeated text would be dropped
// and the section counts below would no longer hold. With the default stem the first text is
// "Paragraph number 1", 18 characters, well over the eight a paragraph needs.
std::string paragraphs(int count, std::string_view stem = "Paragraph number") {
    std::string out;
    for (int i = 1; i <= count; ++i) out += "<p>" + std::string(stem) + " " + std::to_string(i) + "</p>";
    return out;
}

TEST(PageConversion, EmptyInputGivesTheFallbacks) {
    const auto page = convert("");
    EXPECT_EQ(page.title, "example.org");
    EXPECT_EQ(page.description, std::nullopt);
    EXPECT_EQ(page.palette, (ElementPalette{"#111827", "#F9FAFB", "#38BDF8"}));
    EXPECT_EQ(page.footer_palette, page.palette);
    EXPECT_TRUE(page.sections.empty());
    EXPECT_EQ(page.footer_text, std::nullopt);
    EXPECT_TRUE(page.navigation_links.empty() && page.content_links.empty());
    // Stops the test here if the list is empty, since the next check indexes it.
    ASSERT_EQ(page.media.size(), 1u);
    EXPECT_EQ(page.media[0], (PageMedia{"https://www.www.example.org/favicon.ico", "example.org icon",
                                        "Favicon for example.org", PageMediaKind::Icon}));
}

// The tree builder writes a reference far past U+10FFFF as ill-formed UTF-8; the page keeps well-formed
// texts that the parent accepts.
TEST(PageConversion, ReferencesPastTheLastCodePointGiveWellFormedText) {
    const auto page = convert(
        "<title>&#55550555550 title</title><h1>&#55550555550 heading</h1>"
        "<p>A paragraph &#55550555550 with enough words to count.</p><img src=a.png alt='&#55550555550 alt'>");
    // Without this the loop over the sections could pass by having nothing to look at.
    ASSERT_FALSE(page.sections.empty());
    EXPECT_TRUE(util::is_valid_utf8(page.title)) << page.title;
    for (const auto& section : page.sections) {
        EXPECT_TRUE(util::is_valid_utf8(section.title)) << section.title;
        // The message may dereference the body because it is evaluated on failure alone: a section
        // without a body is checked as "", which is valid UTF-8, so a failing one has a body.
        EXPECT_TRUE(util::is_valid_utf8(section.body.value_or(""))) << *section.body;
    }
    for (const auto& medium : page.media) EXPECT_TRUE(util::is_valid_utf8(medium.alt.value_or("")));
    // The conversion's own result must also get through the check applied to a page answer, or
    // well-formed texts would still end as a refused page.
    EXPECT_TRUE(checked_converted_page(page, kPageUrl).has_value());
}

// The title is taken from og:title first, then from the title elements, then from the host, and is
// cut to 120 characters.
TEST(PageConversion, Titles) {
    struct Case {
        std::string html;
        std::string expected;
    };
    // An og:title of "<b></b>" is chosen although it cleans to nothing, so the result falls to the
    // host and skips "Real title". Text from several title elements is joined without a space, the
    // one inside an svg included. The lone byte C3 starts a two-byte sequence that "<" breaks off,
    // so it becomes U+FFFD (EF BF BD), whereas a leading byte order mark is well formed and stays.
    const Case cases[] = {
        {"<meta property='og:title' content='<b></b>'><title>Real title</title>", "example.org"},
        {"<meta property='og:title' content=' Open &amp; Graph '><title>Real</title>", "Open & Graph"},
        {"<title>  </title>", "example.org"},
        {"<title>Head</title><body><svg><title>Drawing</title></svg></body>", "HeadDrawing"},
        {"<title>" + std::string(130, 'x') + "</title>", std::string(120, 'x')},
        {"<title>Caf\xC3</title>", "Caf\xEF\xBF\xBD"},
        {"<title>\xEF\xBB\xBFSame</title>", "\xEF\xBB\xBFSame"},
    };
    for (const auto& c : cases) EXPECT_EQ(convert(c.html).title, c.expected) << c.html;

    const url::Url bare = url::parse("https://www./").value();
    EXPECT_EQ(convert_public_page(PageDocument::parse(""), bare, {}).title, "Website");
}

// The first two rows differ in when a description counts as blank. Spaces alone are passed over in
// favour of og:description, but "<i></i>" is not blank as written, so it is chosen, cleans to
// nothing and leaves the page without a description.
TEST(PageConversion, Descriptions) {
    struct Case {
        std::string html;
        std::optional<std::string> expected;
    };
    // The last row goes in with 300 characters and comes out with 280, the limit for a
    // description.
    const Case cases[] = {
        {"<meta name=description content='   '><meta property='og:description' content='From og'>", "From og"},
        {"<meta name=description content='<i></i>'><meta property='og:description' content='From og'>", std::nullopt},
        {"<meta name=description content='Plain'>", "Plain"},
        {"<meta name=description content='" + std::string(300, 'd') + "'>", std::string(280, 'd')},
    };
    for (const auto& c : cases) EXPECT_EQ(convert(c.html).description, c.expected) << c.html;
}

// A base on plain http is used after its scheme is raised to https. A base with another scheme, or
// one on a private address, is ignored and the page's own address takes its place, so the picture
// lands under /dir/.
TEST(PageConversion, BaseElementDecidesHowReferencesResolve) {
    struct Case {
        std::string base;
        std::string expected;
    };
    const Case cases[] = {
        {"<base href='http://cdn.example.net/assets/'>", "https://cdn.example.net/assets/pic.png"},
        {"<base href='ftp://cdn.example.net/'>", "https://www.www.example.org/dir/pic.png"},
        {"<base href='#top'>", "https://www.www.example.org/dir/pic.png"},
        {"<base href='https://10.0.0.1/'>", "https://www.www.example.org/dir/pic.png"},
    };
    for (const auto& c : cases) {
        const auto page = convert(c.base + "<body><img src='pic.png'></body>");
        // The picture can be looked for at index 0 because the fallback icon is added after the
        // images.
        ASSERT_FALSE(page.media.empty()) << c.base;
        EXPECT_EQ(page.media[0].url, c.expected) << c.base;
    }
}

// Text, links and images inside form, script, noscript and template are all left out. The one
// medium that remains is the fallback icon, which shows that neither f.png nor t.png was
// collected.
TEST(PageConversion, InertElementsReachNothing) {
    const auto page = convert(
        "<body><form><p>Text inside a form</p><a href='/f'>Form link</a><img src='f.png'></form>"
        "<script>document.write('<p>Scripted text</p>')</script>"
        "<noscript><p>Text for no script</p><a href='/n'>No script link</a></noscript>"
        "<template><p>Template text here</p><img src='t.png'></template><p>Visible paragraph</p></body>");
    ASSERT_EQ(page.sections.size(), 1u);
    EXPECT_EQ(page.sections[0].body, "Visible paragraph");
    EXPECT_TRUE(page.content_links.empty());
    EXPECT_EQ(media_urls(page), std::vector<std::string>{"https://www.www.example.org/favicon.ico"});
}

// The noscript contents dropped in the test above still matter for colours: a style block inside
// noscript sets the page background. Styles must therefore be read before such elements are taken
// out of the tree.
TEST(PageConversion, NoscriptStyleAndTitleCountBeforeRemoval) {
    const auto page = convert(
        "<head><noscript><style>body{background:#123456}</style></noscript></head>"
        "<body><noscript><title>Late title</title></noscript></body>");
    EXPECT_EQ(page.palette.background, "#123456");
}

// A section is closed by its paragraph count or by its length, and the rest goes on under a
// generated title.
TEST(PageSections, GroupParagraphsUnderHeadingsAndGeneratedTitles) {
    const auto untitled = convert("<body>" + paragraphs(8) + "</body>");
    // The opening section without a heading takes the first number, so its successor is "Section
    // 2". After a real heading the first generated title is "Section 1", as below.
    EXPECT_EQ(section_titles(untitled), (std::vector<std::string>{"Introduction", "Section 2"}));
    EXPECT_EQ(untitled.sections[0].heading_level, 0u);
    // Paragraphs are joined by one space: 18 characters, a space, 18 more, a space and the "P" of
    // the third make the 39 compared here.
    EXPECT_EQ(untitled.sections[0].body->substr(0, 39), "Paragraph number 1 Paragraph number 2 P");

    // Seven paragraphs of 18 characters are far below the length limit, so the split after the
    // heading comes from the count: a section holds at most six.
    const auto headed = convert("<body><h2>Heading</h2>" + paragraphs(7) + "</body>");
    EXPECT_EQ(section_titles(headed), (std::vector<std::string>{"Heading", "Section 1"}));
    EXPECT_EQ(headed.sections[0].heading_level, 2u);

    // 700 characters in all, counting 2 per earlier paragraph.
    const std::string long_text(345, 'a');
    // The added "b" keeps the second text from being dropped as a repeat of the first. Sizes run
    // 345, then 345 + 2 + 346 = 693, and the third paragraph of 344 no longer fits, so it opens
    // "Section 2".
    const auto filled =
        convert("<body><p>" + long_text + "</p><p>" + long_text + "b</p><p>" + std::string(344, 'c') + "</p></body>");
    EXPECT_EQ(section_titles(filled), (std::vector<std::string>{"Introduction", "Section 2"}));
    // Here 345 + 2 + 353 is exactly 700, so the limit itself is still allowed.
    const auto fits = convert("<body><p>" + long_text + "</p><p>" + std::string(353, 'c') + "</p></body>");
    EXPECT_EQ(section_titles(fits), (std::vector<std::string>{"Introduction"}));
}

// A section body is its paragraphs' cleaned texts joined: each paragraph is cleaned once, as a heading is,
// and what reads like markup or a reference after that cleaning stays as it reads.
TEST(PageSections, ABodyCleansEachParagraphOnceLikeAHeading) {
    // The parser decodes each reference once and the cleaning decodes it once more:
    // "&amp;lt;b&amp;gt;" is "&lt;b&gt;" in the tree and "<b>" in the result. Cleaning the joined
    // body again would remove that "<b>" as a tag, and would turn the second row's "&lt;" into
    // "<".
    const struct {
        std::string html;
        std::string text;
    } cases[] = {
        {"Bold text uses the &amp;lt;b&amp;gt; element", "Bold text uses the <b> element"},
        {"Write &amp;amp;lt; for a less-than sign", "Write &lt; for a less-than sign"},
        {"Tags <em>inside</em> are dropped &amp;amp; kept", "Tags inside are dropped & kept"},
    };
    for (const auto& c : cases) {
        // Heading and first paragraph carry the same markup, so both paths must give the same
        // text. It also shows that a paragraph equal to its heading is kept.
        const auto page =
            convert("<body><h2>" + c.html + "</h2><p>" + c.html + "</p><p>Second paragraph here</p></body>");
        ASSERT_EQ(page.sections.size(), 1u) << c.html;
        EXPECT_EQ(page.sections[0].title, c.text);
        EXPECT_EQ(page.sections[0].body, c.text + " Second paragraph here");
    }
}

// Compares bodies alone, with "-" for a section that has none; the heading levels are checked
// separately at the end.
TEST(PageSections, FollowTheBlockRules) {
    struct Case {
        std::string body;
        std::vector<std::string> bodies;  // each section's body, "-" for none
    };
    // Repeats are found without regard to case and the first spelling stays. A list item around a
    // paragraph gives its text once, not twice. "seven c" has seven characters and is dropped,
    // "eight ch" has eight and is kept. Navigation is recognised by element, role or class and
    // skipped, while a paragraph in the header still counts. An h5 opens no section and adds no
    // body, so three entries remain from four elements.
    const Case cases[] = {
        {"<p>Repeated text</p><p>REPEATED TEXT</p>", {"Repeated text"}},
        {"<div role=listitem><p>Inner paragraph</p></div>", {"Inner paragraph"}},
        {"<li><strong>Strong</strong> and <a href=x>linked</a></li>", {"Strong and linked"}},
        {"<p>seven c</p><p>eight ch</p>", {"eight ch"}},
        {"<nav><p>Menu paragraph</p></nav><div class=breadcrumb-trail><p>Crumb paragraph</p></div>"
         "<div role=navigation><p>Role paragraph</p></div><header><p>Header paragraph</p></header>",
         {"Header paragraph"}},
        {"<p>Body paragraph</p><footer><p>Footer paragraph</p></footer>", {"Body paragraph"}},
        {"<div role=heading aria-level=6>Six</div><div role=heading aria-level='+3'>Three</div>"
         "<div role=heading aria-level=' 3'>Spaced</div><h5>Not a heading</h5>",
         {"-", "-", "-"}},
        {"<p hidden>Hidden paragraph</p><p>Shown paragraph</p>", {"Shown paragraph"}},
    };
    for (const auto& c : cases) {
        const auto page = convert("<body>" + c.body + "</body>");
        std::vector<std::string> bodies;
        for (const auto& section : page.sections) bodies.push_back(section.body.value_or("-"));
        EXPECT_EQ(bodies, c.bodies) << c.body;
    }
    // Level 6 and the value with a leading space both fall back to 2, while "+3" is read as 3.
    const auto levels = convert(
        "<body><div role=heading aria-level=6>Six</div><div role=heading aria-level='+3'>Three</div>"
        "<div role=heading aria-level=' 3'>Spaced</div></body>");
    ASSERT_EQ(levels.sections.size(), 3u);
    EXPECT_EQ(levels.sections[0].heading_level, 2u);
    EXPECT_EQ(levels.sections[1].heading_level, 3u);
    EXPECT_EQ(levels.sections[2].heading_level, 2u);
}

// The paragraph sits below 17 plain divs, which makes the hidden one its eighteenth ancestor, and
// its text is still taken. At close range hidden does count, as the row with a hidden paragraph
// above shows.
TEST(PageSections, DeepNestingBelowAHiddenElementIsStillRead) {
    std::string body = "<div hidden>";
    for (int i = 0; i < 17; ++i) body += "<div>";
    body += "<p>Deep paragraph</p>";
    const auto page = convert("<body>" + body + "</body>");
    ASSERT_EQ(page.sections.size(), 1u);
    EXPECT_EQ(page.sections[0].body, "Deep paragraph");
}

// Sixteen headings open sections of their own. The seventeenth gives no title, yet it ends
// "Heading 16", so the paragraph after it goes to a generated section instead of becoming that
// heading's body.
TEST(PageSections, TheSeventeenthHeadingIsSkippedAndClosesTheSection) {
    std::string body;
    for (int i = 1; i <= 17; ++i) body += "<h3>Heading " + std::to_string(i) + "</h3>";
    body += "<p>After the last heading</p>";
    const auto page = convert("<body>" + body + "</body>");
    ASSERT_EQ(page.sections.size(), 17u);
    EXPECT_EQ(page.sections[15].title, "Heading 16");
    EXPECT_EQ(page.sections[15].body, std::nullopt);
    EXPECT_EQ(page.sections[16].title, "Section 1");
}

// With two footers in the page the earlier one gives the text, and its inline background becomes
// the footer palette's background.
TEST(PageFooter, IsFoundAndGivesItsTextAndPalette) {
    const auto page = convert(
        "<body><div><footer style='background:#010203'>First footer text</footer></div>"
        "<article><footer>Article footer</footer></article></body>");
    EXPECT_EQ(page.footer_text, "First footer text");
    EXPECT_EQ(page.footer_palette.background, "#010203");

    // A class can mark a footer as well as the element can. An address element counts when it
    // comes last in the body, where the trailing newline does not disturb it, but not when a
    // paragraph follows.
    EXPECT_EQ(convert("<body><div class=site-footer>Marked footer</div></body>").footer_text, "Marked footer");
    EXPECT_EQ(convert("<body><p>x</p><address>Postal address</address>\n</body>").footer_text, "Postal address");
    EXPECT_EQ(convert("<body><address>Postal address</address><p>after</p></body>").footer_text, std::nullopt);
}

// Links in the nav and the header go to navigation, the others to content. /menu is already listed
// when the paragraph repeats it, so it does not appear twice, and a nav inside the footer counts
// as content.
TEST(PageLinks, NavigationAndContentPasses) {
    const auto page = convert(
        "<body><nav><a href='/menu'>Menu link</a></nav><header><a href='/head'>Header link</a></header>"
        "<p><a href='/menu'>Menu again</a> <a href='/body'>Body link</a></p>"
        "<footer><nav><a href='/footnav'>Footer nav link</a></nav></footer></body>");
    EXPECT_EQ(urls(page.navigation_links),
              (std::vector<std::string>{"https://www.www.example.org/menu", "https://www.www.example.org/head"}));
    EXPECT_EQ(urls(page.content_links),
              (std::vector<std::string>{"https://www.www.example.org/body", "https://www.www.example.org/footnav"}));
}

// A link is refused for its target or for its label, and a link left without a label is refused
// too.
TEST(PageLinks, RefusalsAndLabels) {
    struct Case {
        std::string anchor;
        std::optional<std::string> label;  // none: refused
    };
    // A link to the page itself is recognised with a fragment or an explicit port 443, but another
    // query makes it another page. "register now" is refused while "Registration help" passes, so
    // the word is matched whole. An empty aria-label still takes precedence over the visible text
    // and leaves no label; likewise the first image decides, even if a later one has an alt. A pdf
    // link is no content link, whatever the case of its extension, and labels are cut to 80
    // characters.
    const Case cases[] = {
        {"<a href='page.html?q=1#part'>Own page</a>", std::nullopt},
        {"<a href='https://www.www.example.org:443/dir/page.html?q=1'>Own page, port</a>", std::nullopt},
        {"<a href='page.html?q=2'>Other query</a>", "Other query"},
        {"<a href='#top'>Fragment</a>", std::nullopt},
        {"<a href='/x'>Please SIGN-IN here</a>", std::nullopt},
        {"<a href='/my/account'>Settings</a>", std::nullopt},
        {"<a href='/r'>register now</a>", std::nullopt},
        {"<a href='/r'>Registration help</a>", "Registration help"},
        {"<a href='/r2'>See registration</a>", "See registration"},
        {"<a href='/e' aria-label=''>Visible</a>", std::nullopt},
        {"<a href='/t' title='From title'>Text</a>", "From title"},
        {"<a href='/i'><img src=a.png><img src=b.png alt=Second></a>", std::nullopt},
        {"<a href='/j'><img src=a.png alt='First image'></a>", "First image"},
        {"<a href='report.PDF'>Report</a>", std::nullopt},
        {"<a href='mailto:a@example.org'>Mail</a>", std::nullopt},
        {"<a href='/long'>" + std::string(90, 'L') + "</a>", std::string(80, 'L')},
    };
    // Every anchor gets a page of its own, since several rows share /x or /r and would otherwise
    // meet as duplicates.
    for (const auto& c : cases) {
        const auto page = convert("<body><p>" + c.anchor + "</p></body>");
        if (c.label) {
            ASSERT_EQ(page.content_links.size(), 1u) << c.anchor;
            EXPECT_EQ(page.content_links[0].label, *c.label) << c.anchor;
        } else {
            EXPECT_TRUE(page.content_links.empty()) << c.anchor;
        }
    }
}

// All addresses and labels differ, so the counts of 8 and 16 come from the limits and not from
// dropped repeats.
TEST(PageLinks, KeepTheirLimits) {
    std::string body = "<nav>";
    for (int i = 0; i < 10; ++i) body += "<a href='/n" + std::to_string(i) + "'>Nav " + std::to_string(i) + "</a>";
    body += "</nav>";
    for (int i = 0; i < 20; ++i) body += "<a href='/c" + std::to_string(i) + "'>Content " + std::to_string(i) + "</a>";
    const auto page = convert("<body>" + body + "</body>");
    EXPECT_EQ(page.navigation_links.size(), 8u);
    EXPECT_EQ(page.content_links.size(), 16u);
}

// One page with every source of media, to fix both the order and what is left out: icons, preview,
// elements in the body, linked files, then backgrounds from style blocks and from fetched sheets.
TEST(PageMediaCandidates, FollowTheFixedOrder) {
    const FetchedStyleSheet sheet{"https://static.example.net/css/site.css", ".hero{background:url(../img/hero.png)}"};
    // Left out are the second mention of touch.png, the image with an empty src despite its
    // data-src, the srcset whose first candidate is empty, the embed without a type, the data
    // address, and the http copy of one.png, which equals an earlier entry once raised to https. A
    // declared icon also means that no favicon.ico is added.
    const auto page = convert(
        "<head><link rel='Apple-Touch-Icon' href='/touch.png'><link rel=icon href='/touch.png'>"
        "<meta property='og:image' content='/preview.jpg'><meta property='og:image:alt' content=' Preview alt '>"
        "<style>body{background-image:url('/bg.png')}</style></head>"
        "<body><img src='' data-src='/never.png'><img srcset='/one.png 1x, /two.png 2x' alt='  Some  alt '>"
        "<img srcset=', /blank.png 2x'><picture><source srcset='/pic.webp'></picture>"
        "<video src='/v.mp4'><source src='/v.webm'></video><audio><source src='/a.mp3'></audio>"
        "<object data='/d.pdf'></object><embed src='/e.pdf' type='application/pdf'><embed src='/x.pdf'>"
        "<a href='/files/report.PDF'>Annual report</a><a href='/song.ogg'></a>"
        "<img src='http://www.www.example.org/one.png'><img src='data:image/png;base64,AA'></body>",
        std::span(&sheet, 1));
    // hero.png resolves against the style sheet's own address, not the page's: "../img/" from
    // /css/ on static.example.net gives /img/ on that host.
    const std::vector<std::pair<std::string, PageMediaKind>> expected{
        {"https://www.www.example.org/touch.png", PageMediaKind::Icon},
        {"https://www.www.example.org/preview.jpg", PageMediaKind::Image},
        {"https://www.www.example.org/one.png", PageMediaKind::Image},
        {"https://www.www.example.org/pic.webp", PageMediaKind::Image},
        {"https://www.www.example.org/v.mp4", PageMediaKind::Video},
        {"https://www.www.example.org/v.webm", PageMediaKind::Video},
        {"https://www.www.example.org/a.mp3", PageMediaKind::Audio},
        {"https://www.www.example.org/d.pdf", PageMediaKind::Document},
        {"https://www.www.example.org/e.pdf", PageMediaKind::Document},
        {"https://www.www.example.org/files/report.PDF", PageMediaKind::Document},
        {"https://www.www.example.org/song.ogg", PageMediaKind::Audio},
        {"https://www.www.example.org/bg.png", PageMediaKind::Image},
        {"https://static.example.net/img/hero.png", PageMediaKind::Image},
    };
    // Ends the test on a wrong count, because the loop and the checks after it index by position;
    // the message lists the addresses found.
    ASSERT_EQ(page.media.size(), expected.size()) << testing::PrintToString(media_urls(page));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(page.media[i].url, expected[i].first) << i;
        EXPECT_EQ(page.media[i].kind, expected[i].second) << i;
    }
    EXPECT_EQ(page.media[0].title, "example.org icon");
    EXPECT_EQ(page.media[1].title, "example.org preview");
    // The alt keeps its outer spaces, but a title made from an alt is cleaned: "  Some  alt "
    // becomes "Some alt" in the next line.
    EXPECT_EQ(page.media[1].alt, " Preview alt ");
    EXPECT_EQ(page.media[2].title, "Some alt");
    EXPECT_EQ(page.media[3].title, "Page image");
    EXPECT_EQ(page.media[3].alt, std::nullopt);
    EXPECT_EQ(page.media[9].title, "Annual report");
    // The link to song.ogg has no text, so it gets a fixed title where the pdf used its link text.
    EXPECT_EQ(page.media[10].title, "Linked page media");
    EXPECT_EQ(page.media[11].alt, "Background artwork from the source page");
    EXPECT_EQ(page.media[12].alt, "Background artwork from the source stylesheet");
}

// The limit is 24 and the fallback icon comes last. With 24 images there is no room for it; with
// 23 it takes the final place.
TEST(PageMediaCandidates, TheTwentyFifthIsDroppedEvenAsTheOnlyIcon) {
    std::string body;
    for (int i = 0; i < 24; ++i) body += "<img src='/i" + std::to_string(i) + ".png'>";
    auto page = convert("<body>" + body + "</body>");
    ASSERT_EQ(page.media.size(), 24u);
    EXPECT_EQ(page.media.back().kind, PageMediaKind::Image);

    body.clear();
    for (int i = 0; i < 23; ++i) body += "<img src='/i" + std::to_string(i) + ".png'>";
    page = convert("<body>" + body + "</body>");
    ASSERT_EQ(page.media.size(), 24u);
    EXPECT_EQ(page.media.back().url, "https://www.www.example.org/favicon.ico");
}

// Refused and repeated links use up none of the four places. "a.css" under the base /sub/ equals
// "/sub/a.css" and is listed once, the private address is skipped, and e.css is the fifth and
// dropped. The rel value is matched by whole words and without regard to case, so "alternate
// stylesheet" counts and "stylesheet-x" does not.
TEST(PageStyleSheetUrls, ListsAtMostFourDistinctSheets) {
    const auto listed = page_stylesheet_urls(
        PageDocument::parse(
            "<base href='/sub/'><link rel=Stylesheet href='a.css'><link rel=stylesheet href='/sub/a.css'>"
            "<link rel='alternate stylesheet' href='http://cdn.example.net/b.css'><link rel=stylesheet-x href='x.css'>"
            "<link rel=icon href='i.css'><link rel=stylesheet href='https://192.168.1.1/p.css'>"
            "<link rel=stylesheet href='c.css'><link rel=stylesheet href='d.css'><link rel=stylesheet href='e.css'>"),
        kPageUrl);
    EXPECT_EQ(listed, (std::vector<std::string>{
                          "https://www.www.example.org/sub/a.css", "https://cdn.example.net/b.css",
                          "https://www.www.example.org/sub/c.css", "https://www.www.example.org/sub/d.css"}));
    // As with images, a base on a private address is ignored, so the sheet resolves below the
    // page's /dir/.
    EXPECT_EQ(page_stylesheet_urls(
                  PageDocument::parse("<base href='https://10.1.1.1/'><link rel=stylesheet href='s.css'>"), kPageUrl),
              std::vector<std::string>{"https://www.www.example.org/dir/s.css"});
}

}  // namespace
}  // namespace vantarel::internet::website
