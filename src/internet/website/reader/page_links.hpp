#pragma once
// The page's links (navigation areas first, then the rest) and its media candidates: icons, the
// preview image, images, video, audio, documents, linked media files and background artwork.

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "internet/website/converted_page.hpp"
#include "internet/website/reader/page_document.hpp"
#include "internet/website/reader/page_style.hpp"
#include "url/url.hpp"

namespace vantarel::internet::website {

struct PageLinks {
    std::vector<PageLink> navigation;
    std::vector<PageLink> content;
};

struct PageAddresses {
    const url::Url& base_url;
    const url::Url& page_url;
};

PageLinks collect_page_links(const PageDocument& document, const PageAddresses& addresses, std::optional<NodeId> footer,
                             const PageStyle& style, const ElementPalette& page_palette);

std::vector<PageMedia> collect_page_media(const PageDocument& document, const PageAddresses& addresses,
                                          std::string_view page_title, std::string_view page_style_text,
                                          std::span<const FetchedStyleSheet> sheets);

}  // namespace vantarel::internet::website
