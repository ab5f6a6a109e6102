/*
 * Fills a page record with one section, one link and one media item, writes it as compact JSON and
 * expects an equal record on reading it back.
 */
#include "internet/website/converted_page.hpp"

#include <gtest/gtest.h>

#include "json/codec.hpp"

namespace vantarel::internet::website {
namespace {

TEST(ConvertedPageRecord, TravelsAsJsonAndBack) {
    ConvertedPage page;
    page.title = "Example";
    page.palette = default_page_palette();
    page.footer_palette = default_page_palette();
    page.sections.push_back({"Intro", default_page_palette(), "Body text", 2});
    page.navigation_links.push_back({"Home", "https://example.org/", default_page_palette()});
    page.media.push_back(
        {"https://example.org/favicon.ico", "Example icon", "Favicon for Example", PageMediaKind::Icon});
    const std::string text = json::to_compact(page);
    // The round trip would still pass if writer and reader changed together, so the spelling of
    // the enum is checked in the text itself.
    EXPECT_NE(text.find("\"kind\":\"icon\""), std::string::npos);
    auto back = json::read_text<ConvertedPage>(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, page);
}

}  // namespace
}  // namespace vantarel::internet::website
