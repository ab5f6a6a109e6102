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

// Never fails: whatever the bytes hold gives a complete record of the page's content or of fallbacks.
ConvertedPage convert_public_page(std::string_view page_bytes, const url::Url& page_url,
                                  std::span<const FetchedStyleSheet> sheets);

// At most four distinct style sheet addresses the page links, in document order.
std::vector<std::string> page_stylesheet_urls(std::string_view page_bytes, const url::Url& page_url);

// The same two over a page parsed once, as the page-reading program asks both of one page. The
// conversion takes the document, as it removes the page's inert elements from it.
std::vector<std::string> page_stylesheet_urls(const PageDocument& document, const url::Url& page_url);
ConvertedPage convert_public_page(PageDocument document, const url::Url& page_url,
                                  std::span<const FetchedStyleSheet> sheets);

}  // namespace vantarel::internet::website
