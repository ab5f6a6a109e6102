// The road an address takes: query pages, the folder page of an index package, and HTML sniffing.

#include <gtest/gtest.h>

#include <fstream>

#include "internet/internet_targets.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::internet {
namespace {

TEST(InternetTargets, QueryPagesAreThoseWithAQueryThatNameNoWorldFile) {
    // A query counts even when it is empty, as in "page?". World file names match in any case and
    // with slashes behind them, but only as the end of the last segment: "world.json.txt" is an
    // ordinary page.
    const struct {
        const char* address;
        bool query_page;
    } cases[] = {
        {"https://site.test/a/page", false},
        {"https://site.test/a/page?x=1", true},
        {"https://site.test/a/page?", true},
        {"https://site.test/?q", true},
        {"https://site.test/a/WORLD.JSON?v=2", false},
        {"https://site.test/a/Site.VANTAREL?v=2", false},
        {"https://site.test/a/page/?v", true},
        {"https://site.test/a/world.json/?v", false},
        {"https://site.test/a//world.json//?v", false},
        {"https://site.test/a/world.json.txt?v", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_query_page_url(*url::parse(c.address)), c.query_page) << c.address;
    }
}

TEST(InternetTargets, AnIndexPackageStandsForItsFolderPage) {
    // The page loses its trailing slash, except at the root, where "/" remains. The port is kept
    // and the fragment dropped. The last segment must be the index name exactly, in any case, and
    // even an empty query rules the address out.
    const struct {
        const char* address;
        const char* page;  // null: none
    } cases[] = {
        {"https://site.test/a/b/index.vantarel", "https://site.test/a/b"},
        {"https://site.test/INDEX.VANTAREL", "https://site.test/"},
        {"https://site.test/a//index.vantarel", "https://site.test/a"},
        {"https://site.test:8443/a/Index.Vantarel#top", "https://site.test:8443/a"},
        {"https://site.test/a/index.vantarel/", nullptr},
        {"https://site.test/a/xindex.vantarel", nullptr},
        {"https://site.test/a/index.vantarel.zip", nullptr},
        {"https://site.test/a/index.vantarel?", nullptr},
        {"https://site.test/a/index.vantarel?v=1", nullptr},
    };
    for (const auto& c : cases) {
        // The result has two levels: an error for an address that cannot be parsed, and an empty
        // optional for a good address that is no index package.
        const auto page = index_package_page_url(c.address);
        ASSERT_TRUE(page) << c.address;
        if (c.page == nullptr) {
            EXPECT_FALSE(page->has_value()) << c.address;
        } else {
            ASSERT_TRUE(page->has_value()) << c.address;
            EXPECT_EQ((*page)->href(), c.page) << c.address;
        }
    }
    const auto relative = index_package_page_url("a/index.vantarel");
    ASSERT_FALSE(relative);
    EXPECT_EQ(relative.error().kind(), ErrorKind::InvalidInternetWorldUrl);
}

TEST(InternetTargets, HtmlIsToldByItsFirstWindow) {
    testing::TempDir dir;
    // This pushes "<html>" to offset 5001, beyond the part of the file that is examined.
    const std::string padding(5000, 'x');
    // A byte order mark and ASCII white space may come before the first "<", but other bytes may
    // not, not even a no-break space (C2 A0). Invalid UTF-8 after it does no harm. An empty file
    // is a valid answer of false, not an error.
    const struct {
        std::string bytes;
        bool html;
    } cases[] = {
        {"\xEF\xBB\xBF\r\n\n  <!DOCTYPE HTML><p>", true},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"><title>t</title></svg>", true},
        {"<?xml version=\"1.0\"?>\n<html>", true},
        {"\t<Meta charset=utf-8>", true},
        {"{\"format\":\"vantarel.world\"}", false},
        {"PK\x03\x04<html>", false},
        {"<" + padding + "<html>", false},
        {"\xC2\xA0<html>", false},
        {"", false},
        {"<\xFF\xFE<head>", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const auto file = dir / ("f" + std::to_string(n++));
        // The unnamed stream is destroyed at the end of the statement, so the file is written and
        // closed before it is read.
        std::ofstream(file, std::ios::binary) << c.bytes;
        const auto html = looks_like_html(file);
        ASSERT_TRUE(html);
        EXPECT_EQ(*html, c.html) << c.bytes.substr(0, 40);
    }
    // A file that cannot be opened is an error, so callers do not mistake it for one that is not
    // HTML.
    const auto missing = looks_like_html(dir / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), ErrorKind::InternetWorldNetwork);
}

}  // namespace
}  // namespace vantarel::internet
