#pragma once
// One public page read into its converted content, and the style sheets a page links. Both parse the
// page, so they run only inside the page-reading program.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "internet/website/converted_page.hpp"
#include "url/url.hpp"

namespace vantarel::internet::website {

// Never fails: whatever the bytes hold gives a complete record of the page's content or of fallbacks.
ConvertedPage convert_public_page(std::string_view page_bytes, const url::Url& page_url,
                                  std::span<const FetchedStyleSheet> sheets);

// At most four distinct style sheet addresses the page links, in document order.
std::vector<std::string> page_stylesheet_urls(std::string_view page_bytes, const url::Url& page_url);

}  // namespace vantarel::internet::website
