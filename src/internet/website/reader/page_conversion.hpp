#pragma once
// One public page read into its converted content, and the style sheets a page links. Both parse the
// page, so they run only inside the page-reading program.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "internet/website/converted_page.hpp"
#include "internet/website/reader/page_document.hpp"
#include "url/url.hpp"

namespace vantarel::internet::website {

// The style sheets a page links, at most four distinct addresses in document order. Asked of a page
// parsed once (PageDocument::parse), before its conversion.
std::vector<std::string> page_stylesheet_urls(const PageDocument& document, const url::Url& page_url);

// Never fails: whatever the page holds gives a complete record of its content or of fallbacks. Takes the
// document, as it removes the page's inert elements from it.
ConvertedPage convert_public_page(PageDocument document, const url::Url& page_url,
                                  std::span<const FetchedStyleSheet> sheets);

}  // namespace vantarel::internet::website
